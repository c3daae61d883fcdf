#!/usr/bin/env python3
"""Flags C++ in app/ that reaches a shared object another way than its kind's one way.

- A service is owned by the service registry and reached through it (`serviceLocator().get<T>()`) or
  handed to a constructor: no class keeps a static accessor (`X::instance()`, `static X& instance()`;
  Qt's own, `QCoreApplication::instance()` and the like, are not ours). Nor by another name: a class
  whose static member without parameters hands out a modifiable object of the class (`static X* shared()`,
  `static X& current()`), or whose static member keeps one that it is given (`static void install(X)`),
  is a process-wide slot beside the registry. The application registers only entries the registry
  owns: `registerInstance` (an object someone else owns) is for tests' fakes.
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
CLASS_HEAD = re.compile(r'\b(?:class|struct)\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?(?::[^{};]*)?\{')


def self_accessor(name):
    """A static member without parameters handing out a modifiable object of class `name`."""
    return re.compile(r'\bstatic\s+(?:inline\s+)?(?:\w+::)*' + re.escape(name) + r'\s*[&*]\s*(\w+)\s*\(\s*\)')


def self_slot(name):
    """A static member that takes one object of class `name` and returns nothing: it keeps it."""
    return re.compile(r'\bstatic\s+(?:inline\s+)?void\s+(\w+)\s*\(\s*(?:const\s+)?(?:\w+::)*' + re.escape(name)
                      + r'\s*(?:&&|&|\*)?\s*\w*\s*\)')


def class_bodies(source):
    """(name, start, end) of each class or struct body, nested ones included."""
    for head in CLASS_HEAD.finditer(source):
        start = head.end() - 1
        depth = 0
        for end in range(start, len(source)):
            if source[end] == '{':
                depth += 1
            elif source[end] == '}':
                depth -= 1
                if depth == 0:
                    break
        yield head.group(1), start, end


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
    for name, start, end in class_bodies(source):
        for match in self_accessor(name).finditer(source, start, end):
            if match.group(1) != 'instance':  # reported above
                report(match, f'static {name}::{match.group(1)}(): a process-wide object beside the registry; '
                              'register it (a service) or give it a named state entry (a state holder)')
        for match in self_slot(name).finditer(source, start, end):
            report(match, f'static {name}::{match.group(1)}({name}): a process-wide slot beside the registry; '
                          'register the object instead')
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
