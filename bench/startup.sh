#!/usr/bin/env bash
# Start-up benchmark: ZARN against a bare Qt Quick app (bench/bare_quick: Material style, a tool bar,
# a 20-row list, a text field, buttons; same Qt, same build), in turns, after one warm-up run of each.
# For every run: the time from process start to the first frame that shows a page (ZARN: onboarding or
# home, once the router has shown it), the resident memory 5 s after start, and the exit status
# (anything but 0 fails the benchmark). Prints every run, the medians and the ratios ZARN / bare.
# With ZARN_BENCH_WITH_KEYS=1 both API keys are stored first, so ZARN starts its MCP servers (the
# built-in ones, and a remote ZARN server on a loopback port that takes connections and never answers):
# the page frame must not wait for them.
# With ZARN_BENCH_PAGE=chat (keys stored as above) ZARN goes to the chat page as soon as home shows
# (through bench_chat_page, which runs the application library as zarn_app does): the time is to the
# first frame of the chat page, the memory that of the chat page idle until 5 s.
# With ZARN_TRACE_STARTUP=1 every run is followed by its start-up marks in ms after the process start:
# where the time to the page goes. ZARN's: the host's QGuiApplication, the application library's
# loading, the engine, each start-up step, the QML types of the root view and of the first pages, the
# root view's load, the secure store's answers; the bare app's: the same steps where it has them.
# Usage: bench/startup.sh [runs]   (build first with scripts/build.sh)
#   under a display server: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${ZARN_BUILD_DIR:-$root/build}/bin"
app="$bin/zarn_app"
bare="$bin/bench_bare_quick"
for program in "$app" "$bare"; do
  [ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
done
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
page_line=first-page-frame-epoch-us
if [ "${ZARN_BENCH_PAGE:-}" = chat ]; then
  app="$bin/bench_chat_page"
  [ -x "$app" ] || { echo "build first: $app is missing" >&2; exit 1; }
  export ZARN_BENCH_WITH_KEYS=1
  page_line=chat-page-frame-epoch-us
  echo "ZARN goes to the chat page once home shows"
elif [ -n "${ZARN_BENCH_PAGE:-}" ]; then
  echo "ZARN_BENCH_PAGE: only chat is known" >&2
  exit 2
fi
data=$(mktemp -d)
silent_pid=""
trap 'rm -rf "$data"; if [ -n "$silent_pid" ]; then kill "$silent_pid" 2>/dev/null || true; fi' EXIT
if [ -n "${ZARN_BENCH_WITH_KEYS:-}" ]; then
  [ -x "$bin/bench_store_keys" ] || { echo "build first: $bin/bench_store_keys is missing" >&2; exit 1; }
  "$bin/bench_store_keys" store
  # The silent remote server: listens, never reads or answers.
  exec 3< <(exec node -e 'const net = require("net");
const server = net.createServer(() => {});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));')
  silent_pid=$!
  read -r silent_port <&3
  printf '{"zarn_mcp_host": "http://127.0.0.1:%s"}' "$silent_port" >"$data/preferences.json"
  echo "both keys stored; remote ZARN server on silent port $silent_port"
fi
# Both quit on their own 5.5 s after their first page frame: the memory is read at 5 s after start.
export ZARN_QUIT_AFTER_FIRST_FRAME=5500 ZARN_DATA_DIR="$data" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# run_one NAME PROGRAM: prints "MS KIB" (time to the page frame, resident memory at 5 s).
run_one() {
  local name=$1 program=$2 start pid rss status=0 frame
  start=${EPOCHREALTIME/./}
  "$program" >"$data/out" 2>"$data/err" &
  pid=$!
  # The memory 5 s after the start.
  sleep "$(awk -v s="$start" -v n="${EPOCHREALTIME/./}" 'BEGIN { d = 5 - (n - s) / 1e6; print (d > 0 ? d : 0) }')"
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  wait "$pid" || status=$?
  local line=first-page-frame-epoch-us
  [ "$name" = zarn ] && line=$page_line
  frame=$(awk -v l="$line" '$1 == l { print $2 }' "$data/out")
  if [ "$status" != 0 ] || [ -z "$frame" ]; then
    echo "$name: exit status $status, page frame ${frame:-never shown}" >&2
    tail -n 5 "$data/err" >&2
    touch "$data/failed"
    echo "nan ${rss:-0}"
    return
  fi
  if [ -n "${ZARN_TRACE_STARTUP:-}" ]; then
    awk -v s="$start" '$1 == "startup-mark" { printf "  %7.1f %s\n", ($3 - s) / 1000, $2 }' "$data/err" >"$data/marks"
    awk -v f="$frame" -v s="$start" 'BEGIN { printf "  %7.1f page frame\n", (f - s) / 1000 }' >>"$data/marks"
  fi
  awk -v f="$frame" -v s="$start" -v r="$rss" 'BEGIN { printf "%.1f %d\n", (f - s) / 1000, r }'
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm-up (not counted): file caches, the QML disk cache, the data folder's first files.
run_one zarn "$app" >/dev/null
run_one bare "$bare" >/dev/null
rm -f "$data/marks"
zarn_ms="" zarn_kib="" bare_ms="" bare_kib=""
for ((i = 1; i <= runs; i++)); do
  order=("zarn bare" "bare zarn")
  for name in ${order[i % 2]}; do
    program=$app
    [ "$name" = bare ] && program=$bare
    read -r ms kib < <(run_one "$name" "$program")
    echo "run $i $name: page frame $ms ms after process start, RSS at 5 s $(mib "$kib") MiB"
    if [ -e "$data/marks" ]; then
      sort -g "$data/marks"
      rm -f "$data/marks"
    fi
    if [ "$name" = zarn ]; then zarn_ms+="$ms " zarn_kib+="$kib "; else bare_ms+="$ms " bare_kib+="$kib "; fi
  done
done
zm=$(tr ' ' '\n' <<<"$zarn_ms" | grep . | median)
bm=$(tr ' ' '\n' <<<"$bare_ms" | grep . | median)
zk=$(tr ' ' '\n' <<<"$zarn_kib" | grep . | median)
bk=$(tr ' ' '\n' <<<"$bare_kib" | grep . | median)
echo "platform $QT_QPA_PLATFORM, medians of $runs runs: zarn ${zm} ms / $(mib "$zk") MiB, bare ${bm} ms / $(mib "$bk") MiB"
awk -v a="$zm" -v b="$bm" -v c="$zk" -v d="$bk" 'BEGIN { printf "ratio zarn/bare: page frame time %.2f, RSS at 5 s %.2f\n", a / b, c / d }'
if [ -e "$data/failed" ]; then
  echo "FAILED: a run did not show its page or did not exit with status 0" >&2
  exit 1
fi
