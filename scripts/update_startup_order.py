#!/usr/bin/env python3
"""Writes app/startup_order.txt and app/startup_sections.ld: what the app library runs and reads until
its first page is shown, and where the linker puts it.

Usage: scripts/update_startup_order.py [BUILD_DIR]   (build first with scripts/build.sh; needs valgrind)

The app library is linked with that list as its symbol order (LLVM's linker), so the functions and
read-only data of start-up sit first and side by side instead of spread over the whole library:
start-up then maps a fraction of the library's pages (the kernel maps the neighbours of every page
touched). What has no symbol of its own to name there (the jump tables of start-up's switches, the
embedded files that every start reads) the linker script gathers in a section before the read-only
data. Run it again after larger changes to start-up; stale lists only cost locality, never
correctness (names the library no longer has are ignored).

Start-up is recorded with the first-run page (onboarding, no keys stored), with the home page (both
keys stored) and with the chat page opened from home (bench_chat_page), each under callgrind until some
seconds after the page's frame (what the start-up benchmark measures), in a private keyring and data
folder.
"""
import glob
import json
import os
import re
import socket
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "app", "startup_order.txt")
SCRIPT = os.path.join(ROOT, "app", "startup_sections.ld")
# Data every start reads whole wherever it lies: the meta-objects of the registered types.
ALWAYS_READ = re.compile(r"qt_meta_data_|qt_meta_stringdata_")
PREFIX = "_ZN21QmlCacheGeneratedCode"
# The symbols of the embedded files (one name per kind in every file rcc writes).
RESOURCES = ["_ZL18qt_resource_struct", "_ZL16qt_resource_name", "_ZL16qt_resource_data"]
# The embedded files every start reads, by the object that holds them: the tree and names of all (read
# at every lookup), the modules' qmldir files, the icon fonts and the logo. The QML sources beside
# them are never read (the compiled QML is), nor is highlight.js until a code block shows.
STARTUP_RESOURCES = ["*(.rodata._ZL18qt_resource_struct)", "*(.rodata._ZL16qt_resource_name)",
                     "*/qrc_qmake_*.cpp.o(.rodata._ZL16qt_resource_data)",
                     "*/qrc_zarn_fonts.cpp.o(.rodata._ZL16qt_resource_data)",
                     "*/qrc_zarn_assets.cpp.o(.rodata._ZL16qt_resource_data)"]


def qml_file(symbol):
    """The file namespace of a symbol of compiled QML (QmlCacheGeneratedCode::<file>::...), or None."""
    m = re.match(r"(\d+)", symbol[len(PREFIX):]) if symbol.startswith(PREFIX) else None
    if not m:
        return None
    start = len(PREFIX) + len(m.group(1))
    return symbol[start:start + int(m.group(1))]


def record(build, with_keys, program="zarn_app", shown="first-page-frame-epoch-us"):
    """The mangled names of the functions of the app library that ran in a start of the app, and the
    QML files it loaded (as the file names of their compiled code)."""
    bin_dir = os.path.join(build, "bin")
    with tempfile.TemporaryDirectory() as work:
        # One file per process: a child forked before it runs another program writes one too.
        out = os.path.join(work, "callgrind.out")
        # The chat page comes a navigation later, slowly under callgrind: that run gets more time.
        quit_after = "5000" if program == "zarn_app" else "15000"
        env = dict(os.environ, ZARN_QUIT_AFTER_FIRST_FRAME=quit_after, ZARN_DATA_DIR=os.path.join(work, "data"),
                   QT_QPA_PLATFORM="offscreen", ZARN_TRACE_QML_FILES="1")
        inner = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out + ".%p",
                 os.path.join(bin_dir, program)]
        silent = None
        if with_keys:
            # bench_store_keys stores both keys in the same keyring first.
            inner = ["sh", "-c", '"$0" store && exec "$@"', os.path.join(bin_dir, "bench_store_keys")] + inner
            # As in bench/startup.sh: the remote server listens and never answers (the connection
            # waits), so the start runs what the benchmark's starts run.
            silent = socket.create_server(("127.0.0.1", 0))
            os.makedirs(env["ZARN_DATA_DIR"])
            with open(os.path.join(env["ZARN_DATA_DIR"], "preferences.json"), "w") as preferences:
                json.dump({"zarn_mcp_host": f"http://127.0.0.1:{silent.getsockname()[1]}"}, preferences)
        try:
            run = subprocess.run([os.path.join(ROOT, "tests", "support", "with_keyring.sh"), "--keep-xdg",
                                  os.path.join(work, "keyring")] + inner, env=env, capture_output=True, text=True)
        finally:
            if silent:
                silent.close()
        # A start that never showed its page (or ended early) would give a partial list.
        outputs = sorted(glob.glob(out + ".*"), key=os.path.getsize, reverse=True)
        if run.returncode != 0 or shown not in run.stdout or not outputs:
            sys.exit("the recorded start did not show its first page:\n" + run.stderr[-2000:])
        # The application's own record is the largest.
        return functions_of(outputs[0], "libapp.so"), loaded_qml_files(run.stderr)


def loaded_qml_files(trace):
    """The compiled-code file names of the embedded QML files in a trace: qrc:/Zarn/Ui/X.qml is
    _0x5f_Zarn_Ui_X_qml (its path with '/' and '.' as '_', the leading '_' escaped)."""
    paths = re.findall(r"^qml-file qrc:(/\S+)$", trace, re.M)
    return list(dict.fromkeys("_0x5f" + re.sub(r"[/.]", "_", path) for path in paths))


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
            # Callgrind marks recursion levels ("f'2"); the linker knows only the symbol.
            name = re.sub(r"'\d+$", "", names[m.group(1)])
            if not name.startswith("0x"):
                ran[name] = None
    return list(ran)


def symbols_of(library):
    """The library's defined symbols, as (name, nm type letter)."""
    out = subprocess.run(["nm", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    return [(fields[2], fields[1]) for fields in map(str.split, out.splitlines()) if len(fields) == 3]


def cold_parts(symbols, functions):
    """The cold parts (GCC's ".cold" halves: error and exception paths) of these functions."""
    names = {name for name, _ in symbols if name.endswith(".cold")}
    return [name + ".cold" for name in functions if name + ".cold" in names]


def jump_tables(build, symbols):
    """The sections of the jump tables of the library's switches: GCC writes a function's tables in a
    read-only section named after it, which has no symbol of its own. All of them: 30 KB, whereas a
    table left among the compiled QML costs the 64 KB around it when read."""
    functions = {name for name, kind in symbols if kind in "tTwW"}
    objects = sorted(glob.glob(os.path.join(build, "app", "CMakeFiles", "**", "*.o"), recursive=True))
    out = subprocess.run(["readelf", "-SW"] + objects, capture_output=True, text=True, check=True).stdout
    return sorted({".rodata." + name for name in re.findall(r"\] \.rodata\.(\S+)", out) if name in functions})


def write_script(sections):
    with open(SCRIPT, "w") as script:
        script.write("/* Written by scripts/update_startup_order.py: what start-up reads that has no symbol of its own,\n"
                     "   side by side before the read-only data. */\n"
                     "SECTIONS\n{\n  .rodata.startup : {\n")
        script.write("".join(f"    {pattern}\n" for pattern in STARTUP_RESOURCES))
        script.write("".join(f"    *({section})\n" for section in sections))
        script.write("  }\n}\nINSERT BEFORE .rodata;\n")


def read_only_data(symbols):
    """The names of the library's read-only data."""
    return [name for name, kind in symbols if kind in "rR"]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    library = os.path.join(build, "bin", "libapp.so")
    for path in (library, *(os.path.join(build, "bin", name) for name in ("zarn_app", "bench_store_keys", "bench_chat_page"))):
        if not os.path.exists(path):
            sys.exit(f"build first (scripts/build.sh): {path} is missing")
    records = [record(build, False), record(build, True), record(build, True, "bench_chat_page", "chat-page-frame-epoch-us")]
    ran = list(dict.fromkeys(name for functions, _ in records for name in functions))
    # The compiled QML of every file that a start loaded (a file may load and run none of its own
    # functions: a type that only another file names, a list's delegate), and the meta-objects every
    # start registers.
    qml_files = list(dict.fromkeys([file for _, files in records for file in files]
                                   + [file for file in map(qml_file, ran) if file]))
    library_symbols = symbols_of(library)
    symbols = read_only_data(library_symbols)
    data = [s for s in symbols if ALWAYS_READ.search(s)]
    # The small rest (type names, plugin metadata: 60 KB) is read by the registrations of every
    # module at start; spread between the modules' compiled QML, each read mapped its neighbours too.
    data += [s for s in symbols if not (ALWAYS_READ.search(s) or s.endswith("7qmlDataE") or s in RESOURCES)]
    rank = {file: i for i, file in enumerate(qml_files)}
    data += sorted((s for s in symbols if s.endswith("7qmlDataE") and qml_file(s) in rank), key=lambda s: rank[qml_file(s)])
    with open(OUTPUT, "w") as order:
        # The cold halves of what start-up runs come right after it, side by side: a start whose
        # requests fail (no backend) runs some of them, each of which mapped a stretch of its own.
        order.write("\n".join(dict.fromkeys(ran + cold_parts(library_symbols, ran) + data)) + "\n")
    # The embedded files that start-up reads and the jump tables. Left in link order, each lay between
    # the compiled QML of its module or among unrelated data, and the kernel mapped the neighbours of
    # each: the compiled QML of screens the start never loads.
    tables = jump_tables(build, library_symbols)
    write_script(tables)
    print(f"{OUTPUT}: {len(ran)} functions, {len(data)} read-only data; {SCRIPT}: {len(tables)} jump tables")


if __name__ == "__main__":
    main()
