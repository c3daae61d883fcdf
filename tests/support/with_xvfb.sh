#!/bin/sh
# Runs a command on an X server of its own (Xvfb), for tests that draw for real.
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
# The server picks a free display number itself (-displayfd): with several tests starting at once,
# picking one beforehand (as xvfb-run -a does) can race. Only clients holding this run's random
# cookie may connect. The server ends with the command, whose exit status is returned.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]" >&2
  exit 2
fi
screen=$1
shift
for tool in Xvfb xauth mcookie mktemp; do
  command -v "$tool" >/dev/null || { echo "with_xvfb: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-xvfb.XXXXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 130' INT
trap 'cleanup; trap - EXIT; exit 143' TERM HUP
XAUTHORITY=$work/auth
export XAUTHORITY
: >"$XAUTHORITY"
cookie=$(mcookie)
# The server takes every cookie of its file whatever display it names; clients look theirs up by
# number, which is known only once the server runs.
xauth -q add :0 . "$cookie"
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$XAUTHORITY" 3>"$work/display" >"$work/server.log" 2>&1 &
server=$!
# A bounded wait: a server that cannot start closes the pipe, and the read ends empty.
number=$(timeout 30 head -n 1 "$work/display" || true)
case "$number" in
  ''|*[!0-9]*)
    echo "with_xvfb: Xvfb did not start; its output:" >&2
    sed "s/^/  /" "$work/server.log" >&2
    exit 2 ;;
esac
xauth -q add ":$number" . "$cookie"
DISPLAY=:$number
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
