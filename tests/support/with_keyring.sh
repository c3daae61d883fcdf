#!/bin/sh
# Runs a command in a private D-Bus session with an unlocked, throwaway gnome-keyring (a real Secret
# Service), so that tests reach an encrypted store without touching the user's own.
# Usage: with_keyring.sh [--keep-xdg] STATE_DIR COMMAND [ARGS...]
# STATE_DIR is emptied and holds the keyring files (XDG_DATA_HOME). The daemon's sockets
# (XDG_RUNTIME_DIR) live in a private folder of their own under /tmp (or a short $TMPDIR): a Unix
# socket path is limited to 108 bytes, which a folder inside a deep checkout easily passes. That
# folder is owner-only and removed when this script ends, also on failure. The command sees those two
# folders too, unless --keep-xdg gives it the caller's (scripts/run.sh: the application keeps its
# usual data folder). The keyring password is random and never stored: the keyring lives for one run.
# The exit status is the command's; the daemon and the bus end with the command. When the daemon
# does not start, its own error output is printed.
set -eu
keep_xdg=0
if [ "${1:-}" = "--keep-xdg" ]; then
  keep_xdg=1
  shift
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [--keep-xdg] STATE_DIR COMMAND [ARGS...]" >&2
  exit 2
fi
state=$1
shift
for tool in dbus-run-session dbus-send gnome-keyring-daemon mktemp; do
  command -v "$tool" >/dev/null || { echo "with_keyring: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
rm -rf "$state"
mkdir -p "$state/data"
ZARN_KEYRING_DATA=$(cd "$state/data" && pwd)

# The longest socket the daemon makes is <runtime>/keyring/control; a short base keeps it far from
# the limit whatever the checkout's path.
tmp_base=${TMPDIR:-/tmp}
if [ "${#tmp_base}" -gt 40 ] || [ ! -d "$tmp_base" ] || [ ! -w "$tmp_base" ]; then
  tmp_base=/tmp
fi
ZARN_KEYRING_RUNTIME=$(mktemp -d "$tmp_base/zarn-keyring.XXXXXXXX")
chmod 700 "$ZARN_KEYRING_RUNTIME"
cleanup() { rm -rf "$ZARN_KEYRING_RUNTIME"; }
trap cleanup EXIT
trap 'cleanup; trap - EXIT; exit 130' INT
trap 'cleanup; trap - EXIT; exit 143' TERM HUP
export ZARN_KEYRING_DATA ZARN_KEYRING_RUNTIME
if [ "$keep_xdg" = 0 ]; then
  XDG_DATA_HOME=$ZARN_KEYRING_DATA
  XDG_RUNTIME_DIR=$ZARN_KEYRING_RUNTIME
  export XDG_DATA_HOME XDG_RUNTIME_DIR
fi
# Whatever session the caller has must not leak in.
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
status=0
dbus-run-session -- sh -c '
  # The daemon outlives its bus unless stopped, so it runs in the foreground of this shell. Its
  # output is kept to explain a failed start.
  daemon_log=$ZARN_KEYRING_RUNTIME/daemon.log
  head -c 24 /dev/urandom | base64 | XDG_DATA_HOME=$ZARN_KEYRING_DATA XDG_RUNTIME_DIR=$ZARN_KEYRING_RUNTIME \
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$daemon_log" 2>&1 &
  daemon=$!
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
      echo "with_keyring: gnome-keyring-daemon did not start; its output:" >&2
      sed "s/^/  /" "$daemon_log" >&2
      kill "$daemon" 2>/dev/null
      exit 2
    fi
    sleep 0.05
  done
  unset ZARN_KEYRING_DATA ZARN_KEYRING_RUNTIME
  status=0
  "$@" || status=$?
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  exit "$status"' with_keyring "$@" || status=$?
exit "$status"
