#!/usr/bin/env bash
# Sets up, builds and starts ZARN. Without a display it runs under a virtual one (xvfb-run).
# ZARN keeps its API keys only in a Secret Service (the desktop keyring). Without a session bus or a
# running Secret Service (a server, CI, a plain SSH login) it starts a private session bus with a
# throwaway, unlocked gnome-keyring for this run: keys stored then are gone when ZARN exits.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/setup.sh"
# Only the host and the application library it loads: the tests and benchmarks are scripts/test.sh's.
"$here/build.sh" zarn_app app
app="${ZARN_BUILD_DIR:-$root/build}/bin/zarn_app"
# "zarn-app:" links (the browser sign-in's callback) open this build.
"$here/register_link_handler.sh" "$app"

launch=("$app" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found, starting ZARN under xvfb-run"
  launch=(xvfb-run -a -s "-screen 0 1280x800x24" "${launch[@]}")
fi

secret_service_running() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}

if secret_service_running; then
  exec "${launch[@]}"
fi
echo "run: no Secret Service in this session; starting a private session bus with a throwaway keyring" \
  "(API keys stored in this run are not kept after ZARN exits)"
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
status=0
"$root/tests/support/with_keyring.sh" --keep-xdg "$state/keyring" "${launch[@]}" || status=$?
exit "$status"
