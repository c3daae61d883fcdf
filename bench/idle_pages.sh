#!/usr/bin/env bash
# Idle benchmark: what every page of the route table costs the processor while nobody touches it, under
# a display server with the machine's OpenGL rasteriser (Mesa llvmpipe through GLX under Xvfb; the
# software scene graph is not forced). For each page: the processor time of the whole process (user +
# system, every thread) over 10 idle seconds once the page has settled (3 s after the router shows it),
# as a share of one core, and the frames drawn meanwhile. Beside them the bare Qt Quick app
# (bench/bare_quick) idle, and the bare app with one looping animation of the size and rate of each of
# the application's looping animations (ZARN_BENCH_LOOPS="SIZE FPS[,SIZE FPS...]", default "96 8,32 20":
# the language step's picture in a 1280x720 window, and the spinner).
# Goals: a page that draws no frame at most 2% of a core; a page that animates at most 1.5 times the
# bare app with the same animation (the one whose frame count is nearest).
# Both API keys are stored first in a throwaway keyring, so every page opens; the backend, the remote
# ZARN MCP server, the model API and the internet check point at a loopback port that takes connections
# and never answers: nothing reaches the internet.
# Usage: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bench/idle_pages.sh
#   ZARN_BENCH_PAGES="/onboarding /" measures only those locations; ZARN_BENCH_IDLE_MS and
#   ZARN_BENCH_SETTLE_MS change the stretches (10000 and 3000).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${ZARN_BUILD_DIR:-$root/build}/bin"
for program in "$bin/bench_idle_pages" "$bin/bench_bare_quick" "$bin/bench_store_keys"; do
  [ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
if [ "$QT_QPA_PLATFORM" != xcb ] || [ -z "${DISPLAY:-}" ]; then
  echo "run under a display server with QT_QPA_PLATFORM=xcb (see the usage line)" >&2
  exit 2
fi
unset QT_QUICK_BACKEND QT_XCB_GL_INTEGRATION
if [ -z "${ZARN_BENCH_IN_KEYRING:-}" ]; then
  export ZARN_BENCH_IN_KEYRING=1
  keyring=$(mktemp -d)
  trap 'rm -rf "$keyring"' EXIT
  status=0
  "$root/tests/support/with_keyring.sh" --keep-xdg "$keyring/state" "$0" "$@" || status=$?
  exit "$status"
fi
data=$(mktemp -d)
silent_pid=""
trap 'rm -rf "$data"; if [ -n "$silent_pid" ]; then kill "$silent_pid" 2>/dev/null || true; fi' EXIT
"$bin/bench_store_keys" store
# The silent server: listens, never reads or answers.
exec 3< <(exec node -e 'const net = require("net");
const server = net.createServer(() => {});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));')
silent_pid=$!
read -r port <&3
silent="http://127.0.0.1:$port"
printf '{"zarn_mcp_host": "%s", "zarn_backend_url": "%s"}' "$silent" "$silent" >"$data/preferences.json"
sed -e "s|^BACKEND_API_URL=.*|BACKEND_API_URL=$silent|" -e "s|^PORTAL_URL=.*|PORTAL_URL=$silent|" \
  -e "s|^INTERNET_CHECK_HOST=.*|INTERNET_CHECK_HOST=127.0.0.1|" "$root/app/assets/.env" >"$data/env"
export ZARN_DATA_DIR="$data" ZARN_ENV_FILE="$data/env" ZARN_GEMINI_API_URL="$silent"
export ZARN_BENCH_IDLE_MS=${ZARN_BENCH_IDLE_MS:-10000} ZARN_BENCH_SETTLE_MS=${ZARN_BENCH_SETTLE_MS:-3000}
echo "both keys stored; backend, remote MCP server and model API on silent port $port"

# The bare app, idle and with each looping animation; the renderer it found is printed once.
QSG_INFO=1 "$bin/bench_bare_quick" >"$data/bare" 2>"$data/bare.err"
renderer=$(sed -n 's/.*OpenGL VENDOR: //p' "$data/bare.err" | head -n 1)
echo "renderer: ${renderer:-unknown} (platform $QT_QPA_PLATFORM)"
IFS=, read -r -a loops <<<"${ZARN_BENCH_LOOPS:-96 8,32 20}"
for loop in "${loops[@]}"; do
  ZARN_BENCH_LOOP="$loop" "$bin/bench_bare_quick" >>"$data/bare" 2>>"$data/bare.err"
done
status=0
"$bin/bench_idle_pages" >"$data/pages" 2>"$data/pages.err" || status=$?
if [ "$status" != 0 ]; then
  echo "bench_idle_pages: exit status $status" >&2
  tail -n 20 "$data/pages.err" >&2
fi
# The table: frames drawn decide the goal (none: 2% of a core; some: the bare app's looping animation
# that drew the nearest number of frames, its share of a core times 1.5).
cat "$data/bare" "$data/pages" | awk '
  $1 == "idle-page" { name[++n] = $2; cpu[n] = $3; wall[n] = $4; frames[n] = $5
                      if ($2 ~ /^bare\+loop/) { loop[++loops] = n } }
  END {
    printf "%-34s %9s %7s %7s  %s\n", "page", "cpu ms", "% core", "frames", "goal"
    for (i = 1; i <= n; ++i) {
      pct = 100 * cpu[i] / wall[i]
      goal = ""
      if (name[i] !~ /^bare/ && frames[i] == 0)
        goal = (pct <= 2 ? "ok" : "OVER") " (still: <= 2%)"
      else if (name[i] !~ /^bare/ && loops > 0) {
        best = loop[1]
        for (j = 2; j <= loops; ++j) {
          d = frames[loop[j]] - frames[i]; b = frames[best] - frames[i]
          if (d * d < b * b) best = loop[j]
        }
        ratio = pct / (100 * cpu[best] / wall[best])
        goal = sprintf("%s (moving: %.2fx %s, <= 1.5)", ratio <= 1.5 ? "ok" : "OVER", ratio, name[best])
      }
      printf "%-34s %9.0f %7.2f %7d  %s\n", name[i], cpu[i], pct, frames[i], goal
    }
  }'
exit "$status"
