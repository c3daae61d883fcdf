#!/usr/bin/env python3
"""Says when app/startup_order.txt no longer fits the app library it was written for.

Usage: scripts/check_startup_order.py LIBRARY ORDER_FILE [MAX_GONE_PERCENT]

Run after each link of the app library. The linker ignores the names the library no longer has, so a
stale order fails nothing: start-up code renamed or added since the list was written just lies
wherever the default order puts it, and the pages it touches cost memory at every start. When more
than MAX_GONE_PERCENT (default 10) of the listed names are gone, this prints a warning naming the
script that writes the list again. It never fails the build.
"""
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    library, order_file = sys.argv[1], sys.argv[2]
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    listed = [line.strip() for line in open(order_file, encoding="utf-8") if line.strip()]
    try:
        out = subprocess.run(["nm", "--defined-only", library], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"warning: could not read the symbols of {library} to check {order_file}: {error}")
        return
    defined = {fields[-1] for fields in map(str.split, out.splitlines()) if len(fields) >= 2}
    gone = [name for name in listed if name not in defined]
    share = 100.0 * len(gone) / len(listed) if listed else 0.0
    if share > limit:
        print(f"warning: {order_file} is stale: {len(gone)} of its {len(listed)} names ({share:.0f}%) are no longer "
              f"in {library}; run scripts/update_startup_order.py and commit the list")


if __name__ == "__main__":
    main()
