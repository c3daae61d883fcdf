#!/usr/bin/env python3
"""Flags C++ in app/ that reaches a shared object another way than its kind's one way.

- A service is owned by the service registry and reached through it (`serviceLocator().get<T>()`) or
  handed to a constructor: no class keeps a static accessor (`X::instance()`, `static X& instance()`;
  Qt's own, `QCoreApplication::instance()` and the like, are not ours). The application registers
  only entries the registry owns: `registerInstance` (an object someone else owns) is for tests' fakes.
- A state holder is reached through its named state entry (`chatProvider()`); what the QML singletons
  hand out (`QmlInstance<T>`) is filled by the composition root (app/composition/) alone, and no other
  C++ reads it back (`QmlInstance<T>::installed()`).

Usage: check_wiring.py <file or folder>...  A folder's composition/ subfolder is the composition root.
Exit status 1 when a rule is broken.
"""
import pathlib
import re
import sys

ACCESSOR_CALL = re.compile(r'\b((?:\w+::)*(\w+))::instance\s*\(\s*\)')
ACCESSOR_DECLARATION = re.compile(r'\bstatic\b[^;(){}]*[&*]\s*instance\s*\(\s*\)')
BORROWED_ENTRY = re.compile(r'(?:\.|->)\s*registerInstance\b')
QML_INSTALL = re.compile(r'\bQmlInstance\s*<[^;<>]*>\s*::\s*install\s*\(')
QML_INSTALLED = re.compile(r'\bQmlInstance\s*<[^;<>]*>\s*::\s*installed\s*\(')


def is_qt_class(name):
    return re.fullmatch(r'Q[A-Z]\w*', name) is not None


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
        elif c == '"' or (c == "'" and not source[i - 1:i].isalnum()):
            j = i + 1
            while j < n and source[j] != c and source[j] != '\n':
                j += 2 if source[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + re.sub(r'[^\n]', ' ', source[i + 1:j - 1]) + source[j - 1:j])
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def check(path, in_composition):
    source = strip_comments_and_strings(path.read_text(encoding='utf-8'))
    problems = []

    def report(match, message):
        line = source.count('\n', 0, match.start()) + 1
        problems.append((line, f'{path}:{line}: {message}'))

    for match in ACCESSOR_CALL.finditer(source):
        if not is_qt_class(match.group(2)):
            report(match, f'{match.group(1)}::instance(): reach the service through serviceLocator() or a constructor')
    for match in ACCESSOR_DECLARATION.finditer(source):
        report(match, 'static instance() accessor: register the object in the service registry')
    for match in BORROWED_ENTRY.finditer(source):
        report(match, 'registerInstance: the registry owns the application\'s services (add, registerLazy)')
    if not in_composition:
        for match in QML_INSTALL.finditer(source):
            report(match, 'QmlInstance<T>::install outside the composition root')
        for match in QML_INSTALLED.finditer(source):
            report(match, 'QmlInstance<T>::installed(): reach the holder through its named state entry')
    return [text for _, text in sorted(problems)]


def main(arguments):
    if not arguments:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = []
    for argument in arguments:
        root = pathlib.Path(argument)
        files = sorted(f for f in root.rglob('*') if f.suffix in ('.h', '.cpp')) if root.is_dir() else [root]
        for f in files:
            in_composition = root.is_dir() and f.relative_to(root).parts[0] == 'composition'
            problems.extend(check(f, in_composition))
    for problem in problems:
        print(problem)
    sys.stdout.flush()
    if problems:
        print(f'{len(problems)} place(s) that reach a shared object another way', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
