#!/usr/bin/env bash
# qmllint over QML files against the modules built in a build folder; any warning fails.
# Usage: scripts/qmllint.sh <build folder> [file or folder ...]   (default: every .qml file of app/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: qmllint.sh <build folder> [file or folder ...]}
shift
qmllint=${QMLLINT:-/usr/lib/qt6/bin/qmllint}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("$root/app")
files=()
for target in "${targets[@]}"; do
  if [ -d "$target" ]; then
    while IFS= read -r file; do files+=("$file"); done < <(find "$target" -name '*.qml' | sort)
  else
    files+=("$target")
  fi
done
# qmllint prints its findings and exits non-zero on a warning.
exec "$qmllint" -I "$build/qml" "${files[@]}"
