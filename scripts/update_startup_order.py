#!/usr/bin/env python3
"""Writes app/startup_order.txt: what the app library runs and reads until its first page is shown.

Usage: scripts/update_startup_order.py [BUILD_DIR]   (build first with scripts/build.sh; needs valgrind)

The app library is linked with that list as its symbol order (LLVM's linker), so the functions and
read-only data of start-up sit first and side by side instead of spread over the whole library:
start-up then maps a fraction of the library's pages (the kernel maps the neighbours of every page
touched). Run it again after larger changes to start-up; a stale list only costs locality, never
correctness (names the library no longer has are ignored).

Start-up is recorded with the first-run page (onboarding, no keys stored), with the home page (both
keys stored) and with the chat page opened from home (bench_chat_page), each under callgrind until some
seconds after the page's frame (what the start-up benchmark measures), in a private keyring and data
folder.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "app", "startup_order.txt")
# Data every start reads whole wherever it lies: the meta-objects of the registered types.
ALWAYS_READ = re.compile(r"qt_meta_data_|qt_meta_stringdata_")
PREFIX = "_ZN21QmlCacheGeneratedCode"


def qml_file(symbol):
    """The file namespace of a symbol of compiled QML (QmlCacheGeneratedCode::<file>::...), or None."""
    m = re.match(r"(\d+)", symbol[len(PREFIX):]) if symbol.startswith(PREFIX) else None
    if not m:
        return None
    start = len(PREFIX) + len(m.group(1))
    return symbol[start:start + int(m.group(1))]


def record(build, with_keys, program="zarn_app", shown="first-page-frame-epoch-us"):
    """The mangled names of the functions of the app library that ran, in a start of the app."""
    bin_dir = os.path.join(build, "bin")
    with tempfile.TemporaryDirectory() as work:
        # One file per process: a child forked before it runs another program writes one too.
        out = os.path.join(work, "callgrind.out")
        # The chat page comes a navigation later, slowly under callgrind: that run gets more time.
        quit_after = "5000" if program == "zarn_app" else "15000"
        env = dict(os.environ, ZARN_QUIT_AFTER_FIRST_FRAME=quit_after, ZARN_DATA_DIR=os.path.join(work, "data"),
                   QT_QPA_PLATFORM="offscreen")
        inner = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out + ".%p",
                 os.path.join(bin_dir, program)]
        if with_keys:
            # bench_store_keys stores both keys in the same keyring first.
            inner = ["sh", "-c", '"$0" store && exec "$@"', os.path.join(bin_dir, "bench_store_keys")] + inner
        run = subprocess.run([os.path.join(ROOT, "tests", "support", "with_keyring.sh"), "--keep-xdg",
                              os.path.join(work, "keyring")] + inner, env=env, capture_output=True, text=True)
        # A start that never showed its page (or ended early) would give a partial list.
        outputs = sorted(glob.glob(out + ".*"), key=os.path.getsize, reverse=True)
        if run.returncode != 0 or shown not in run.stdout or not outputs:
            sys.exit("the recorded start did not show its first page:\n" + run.stderr[-2000:])
        # The application's own record is the largest.
        return functions_of(outputs[0], "libapp.so")


def functions_of(callgrind_out, library):
    """The functions of the library that ran, in the order the record first names them."""
    objects, names, ran = {}, {}, {}
    current = None
    defines = re.compile(r"^c?fn=\((\d+)\) (.*)$")
    for line in open(callgrind_out, errors="replace"):
        line = line.rstrip("\n")
        m = re.match(r"^c?ob=\((\d+)\)(?: (.*))?$", line)
        if m:
            if m.group(2):
                objects[m.group(1)] = m.group(2)
            if line.startswith("ob="):
                current = objects.get(m.group(1), "")
            continue
        m = defines.match(line)
        if m:
            names[m.group(1)] = m.group(2)
        m = re.match(r"^fn=\((\d+)\)", line)
        if m and current and current.endswith(library):
            name = names[m.group(1)]
            if not name.startswith("0x"):
                ran[name] = None
    return list(ran)


def read_only_data(library):
    """The names of the library's read-only data."""
    out = subprocess.run(["nm", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    return [fields[2] for fields in map(str.split, out.splitlines()) if len(fields) == 3 and fields[1] in "rR"]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    library = os.path.join(build, "bin", "libapp.so")
    for path in (library, *(os.path.join(build, "bin", name) for name in ("zarn_app", "bench_store_keys", "bench_chat_page"))):
        if not os.path.exists(path):
            sys.exit(f"build first (scripts/build.sh): {path} is missing")
    ran = list(dict.fromkeys(record(build, False) + record(build, True)
                             + record(build, True, "bench_chat_page", "chat-page-frame-epoch-us")))
    # The compiled QML of every file whose functions ran, and the meta-objects every start registers.
    qml_files = {qml_file(name) for name in ran} - {None}
    data = [s for s in read_only_data(library)
            if ALWAYS_READ.search(s) or (s.endswith("7qmlDataE") and qml_file(s) in qml_files)]
    with open(OUTPUT, "w") as order:
        order.write("\n".join(dict.fromkeys(ran + data)) + "\n")
    print(f"{OUTPUT}: {len(ran)} functions, {len(data)} read-only data")


if __name__ == "__main__":
    main()
