#!/usr/bin/env bash
# Start-up benchmark: starts the host, which quits right after its first frame, and reports the
# time to first frame (from the app's entry) and the whole process's wall time and peak memory.
# Usage: bench/startup.sh [runs]   (build first with scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app="${ZARN_BUILD_DIR:-$root/build}/bin/zarn_app"
# Start-up reads the secure store: every run gets the same private session bus and throwaway keyring.
if [ -z "${ZARN_BENCH_IN_KEYRING:-}" ]; then
  export ZARN_BENCH_IN_KEYRING=1
  keyring=$(mktemp -d)
  trap 'rm -rf "$keyring"' EXIT
  status=0
  "$root/tests/support/with_keyring.sh" --keep-xdg "$keyring/state" "$0" "$@" || status=$?
  exit "$status"
fi
runs=${1:-5}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export ZARN_QUIT_AFTER_FIRST_FRAME=1 ZARN_DATA_DIR="$data" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for ((i = 1; i <= runs; i++)); do
  /usr/bin/time -v "$app" >"$data/out" 2>"$data/err" || true
  frame=$(awk '/first-frame-ms/ {print $2}' "$data/out")
  wall=$(grep -E 'Elapsed \(wall clock\)' "$data/err" | awk '{print $NF}')
  rss=$(grep -E 'Maximum resident set size' "$data/err" | awk '{print $NF}')
  echo "run $i: first frame ${frame} ms after entry, wall ${wall}, peak RSS ${rss} KiB"
done
