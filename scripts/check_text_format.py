#!/usr/bin/env python3
"""Flags QML that could render outside text (from the model, an MCP server, the backend) as markup.

Qt's default (AutoText) renders anything that looks like markup as rich text, images from any address
included, and Qt 6.4 crashes on an image inside a control's icon label. So:
- every Text, Label, TextEdit and TextArea sets textFormat itself;
- a ComboBox sets its delegate (PlainComboBox does: the style's entries draw styled text), and a ToolTip
  its contentItem (PlainToolTip);
- a control that draws its text through its icon label (Button, MenuItem, TabButton, ItemDelegate, ...)
  without a contentItem of its own, an attached ToolTip.text and a placeholderText show only the
  application's own words: string literals, translations (qsTr, texts.x, t("key"), text("key", ...),
  AppLocalizations.current.x) and choices between them. A binding the check cannot tell is marked on
  its line with the comment "// own text" by whoever knows where the words come from.

Usage: check_text_format.py <file or folder>...  Exit status 1 when a rule is broken.
"""
import pathlib
import re
import sys

ITEM = re.compile(r'(?<![\w.])(Text|Label|TextEdit|TextArea)\s*\{')
ICON_LABEL = re.compile(r'(?<![\w.])(Button|ToolButton|TabButton|RoundButton|DelayButton|MenuItem|MenuBarItem|ItemDelegate'
                        r'|CheckBox|RadioButton|Switch|CheckDelegate|RadioDelegate|SwitchDelegate|SwipeDelegate)\s*\{')
NEEDS_OWN = {'ComboBox': 'delegate', 'ToolTip': 'contentItem'}
OWN_LIST = re.compile(r'(?<![\w.])(ComboBox|ToolTip)\s*\{')
# At the start of a binding: after a line start, "{" or ";".
ATTACHED = re.compile(r'(?:^|[{;])[ \t]*(ToolTip\.text|placeholderText)\s*:\s*([^\n]*)', re.MULTILINE)
# What the application says itself, once string literals are blanked.
OWN_FORMS = [
    r'qsTr\(\s*""\s*\)',
    r'[\w.]*\bt\(\s*""\s*(,[^()]*)?\)',
    r'[\w.]*\btext\(\s*""\s*(,[^()]*)?\)',
    r'AppLocalizations\.current\.\w+',
    r'[\w.]*\btexts\.\w+',
    r'""',
    r'\b(true|false|null)\b',
]


def strip_comments_and_strings(source):
    """Blanks comments and string contents, keeping offsets and line breaks."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith('//', i):
            j = source.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif source.startswith('/*', i):
            j = source.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', source[i:j]))
            i = j
        elif c in '"\'`':
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + re.sub(r'[^\n]', ' ', source[i + 1:j - 1]) + (c if j - 1 > i else ''))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def own_level(text, start):
    """The part of the block opening at `start` ('{') that is not inside a nested block."""
    depth, parts, i = 0, [], start
    while i < len(text):
        c = text[i]
        if c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                break
        elif depth == 1:
            parts.append(c)
        i += 1
    return ''.join(parts)


def split_choice(expression):
    """(condition, first, second) of a top-level `c ? a : b`, or None."""
    depth, question = 0, -1
    for i, c in enumerate(expression):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif depth == 0 and c == '?' and question < 0:
            question = i
            nested = 0
        elif depth == 0 and question >= 0 and c == '?':
            nested += 1
        elif depth == 0 and question >= 0 and c == ':':
            if nested == 0:
                return expression[:question], expression[question + 1:i], expression[i + 1:]
            nested -= 1
    return None


def is_own_text(expression):
    """Whether a binding (strings blanked, comments removed) holds only the application's own words.
    Of a choice `c ? a : b` only the two results count."""
    rest = re.sub(r'"[^"\n]*"|\'[^\'\n]*\'', '""', expression)
    choice = split_choice(rest)
    if choice:
        return is_own_text(choice[1]) and is_own_text(choice[2])
    for form in OWN_FORMS:
        rest = re.sub(form, ' ', rest)
    # Anything but operators, brackets and numbers left over names a value the check cannot tell.
    return re.fullmatch(r'[\s+()\d.,]*', rest) is not None


def binding(text, source, offset):
    """The binding that starts at `offset` of the blanked text, to its line end, and whether the
    source line is marked as the application's own words."""
    end = text.find('\n', offset)
    end = len(text) if end < 0 else end
    marked = '// own text' in source[offset:end]
    # A one-line object ends its last binding with "}".
    return text[offset:end].split(';')[0].split('}')[0], marked


def check(path):
    source = path.read_text(encoding='utf-8')
    text = strip_comments_and_strings(source)
    problems = []

    def report(offset, message):
        problems.append(f'{path}:{text.count(chr(10), 0, offset) + 1}: {message}')

    for match in ITEM.finditer(text):
        body = own_level(text, match.end() - 1)
        if not re.search(r'(?<![\w.])textFormat\s*:', body):
            report(match.start(), f'{match.group(1)} without textFormat')
    for match in OWN_LIST.finditer(text):
        body = own_level(text, match.end() - 1)
        needed = NEEDS_OWN[match.group(1)]
        if not re.search(r'(?<![\w.])' + needed + r'\s*:', body):
            report(match.start(), f'{match.group(1)} without a {needed} of its own (use Plain{match.group(1)})')
    for match in ICON_LABEL.finditer(text):
        start = match.end() - 1
        body = own_level(text, start)
        if re.search(r'(?<![\w.])contentItem\s*:', body):
            continue
        # The control's own `text:` binding, on its own level.
        depth = 0
        for i in range(start, len(text)):
            if text[i] == '{':
                depth += 1
            elif text[i] == '}':
                depth -= 1
                if depth == 0:
                    break
            elif depth == 1 and re.match(r'(?<![\w.])text\s*:', text[i:i + 40]) and not text[i - 1].isalnum() and text[i - 1] not in '._':
                value_at = text.index(':', i) + 1
                value, marked = binding(text, source, value_at)
                if not marked and not is_own_text(value):
                    report(i, f'{match.group(1)} text from a value its icon label would render as markup: '
                              f'give it a plain contentItem, or mark "// own text"')
    for match in ATTACHED.finditer(text):
        value, marked = binding(text, source, match.start(2))
        if not marked and not is_own_text(value):
            report(match.start(1), f'{match.group(1)} from a value rendered as markup: show it as plain text '
                                  f'(PlainToolTip, a hint line), or mark "// own text"')
    return problems


def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    files = []
    for argument in arguments:
        p = pathlib.Path(argument)
        files.extend(sorted(p.rglob('*.qml')) if p.is_dir() else [p])
    problems = [problem for f in files for problem in check(f)]
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} place(s) where outside text could be rendered as markup', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
