#!/usr/bin/env python3
"""Flags every Text, Label, TextEdit and TextArea in QML files that does not set textFormat itself.

Qt's default (AutoText) renders anything that looks like markup as rich text, images from any address
included; text from the model, an MCP server or the backend must never reach such an item. Every
Text and Label therefore says which format it means.

Usage: check_text_format.py <file or folder>...  Exit status 1 when an item lacks textFormat.
"""
import pathlib
import re
import sys

ITEM = re.compile(r'(?<![\w.])(Text|Label|TextEdit|TextArea)\s*\{')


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


def check(path):
    text = strip_comments_and_strings(path.read_text(encoding='utf-8'))
    problems = []
    for match in ITEM.finditer(text):
        body = own_level(text, match.end() - 1)
        if not re.search(r'(?<![\w.])textFormat\s*:', body):
            line = text.count('\n', 0, match.start()) + 1
            problems.append(f'{path}:{line}: {match.group(1)} without textFormat')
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
        print(f'{len(problems)} text item(s) without an explicit textFormat', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
