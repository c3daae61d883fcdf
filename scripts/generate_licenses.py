#!/usr/bin/env python3
"""Writes the licences page's list: one entry per package that provides a file the build uses.

Usage: generate_licenses.py OUTPUT.json FILE...

Each FILE is a library the application links, a header it compiles against or an asset it bundles.
A file under node_modules belongs to the npm package whose package.json lies above it; any other file
to the Debian package that dpkg says owns it, grouped by its source package. An entry holds the
package name, its version, the licence names (from a machine-readable copyright file, or the npm
"license" field) and the whole licence text. A file that no package owns is listed by its name with
no licence text, so that nothing used goes unlisted; the build does not fail over it.
"""

import json
import os
import subprocess
import sys


def run(*args):
    try:
        return subprocess.run(args, check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None


def npm_package(path):
    folder = os.path.dirname(path)
    while folder and folder != os.path.dirname(folder):
        manifest = os.path.join(folder, "package.json")
        if os.path.isfile(manifest) and "node_modules" in folder:
            with open(manifest, encoding="utf-8") as f:
                data = json.load(f)
            text = ""
            for name in ("LICENSE", "LICENSE.md", "LICENSE.txt", "LICENCE"):
                candidate = os.path.join(folder, name)
                if os.path.isfile(candidate):
                    with open(candidate, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    break
            licence = data.get("license", "")
            return {
                "key": "npm:" + data.get("name", folder),
                "name": data.get("name", os.path.basename(folder)),
                "version": data.get("version", ""),
                "licenses": [licence] if licence else [],
                "text": text,
            }
        folder = os.path.dirname(folder)
    return None


def licence_names(copyright_text):
    """The licence names of a machine-readable (DEP-5) copyright file, in first-seen order."""
    names = []
    for line in copyright_text.splitlines():
        if line.startswith("License:"):
            name = line[len("License:"):].strip()
            if name and name not in names:
                names.append(name)
    return names


def debian_package(path):
    real = os.path.realpath(path)
    owner = None
    for candidate in (real, path):
        out = run("dpkg-query", "-S", candidate)
        if out:
            owner = out.split(":", 1)[0].split(",")[0].strip()
            break
    if not owner:
        return None
    fields = run("dpkg-query", "-W", "-f", "${source:Package}\t${Version}", owner) or ""
    source, _, version = fields.partition("\t")
    text = ""
    copyright_file = os.path.join("/usr/share/doc", owner, "copyright")
    if os.path.isfile(copyright_file):
        with open(copyright_file, encoding="utf-8", errors="replace") as f:
            text = f.read()
    return {
        "key": "deb:" + (source or owner),
        "name": source or owner,
        "version": version,
        "licenses": licence_names(text),
        "text": text,
    }


def main():
    output, files = sys.argv[1], sys.argv[2:]
    entries = {}
    for path in files:
        entry = npm_package(path) if "node_modules" in path else None
        entry = entry or debian_package(path)
        if not entry:
            entry = {"key": "file:" + path, "name": os.path.basename(path), "version": "", "licenses": [], "text": ""}
        kept = entries.setdefault(entry["key"], entry)
        if not kept["text"] and entry["text"]:
            kept.update(entry)
    listed = sorted(entries.values(), key=lambda e: e["name"].lower())
    for entry in listed:
        del entry["key"]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        json.dump(listed, f, ensure_ascii=False, indent=1)
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
