#!/usr/bin/env bash
# Sets up, builds and starts ZARN. Without a display it runs under a virtual one (xvfb-run).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/setup.sh"
"$here/build.sh"
app="${ZARN_BUILD_DIR:-$root/build}/bin/zarn_app"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting ZARN under xvfb-run"
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" "$@"
fi
exec "$app" "$@"
