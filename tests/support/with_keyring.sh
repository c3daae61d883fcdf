#!/bin/sh
# Runs a command in a private D-Bus session with an unlocked, throwaway gnome-keyring (the Secret
# Service), so that tests reach a real encrypted store without touching the user's own.
# Usage: with_keyring.sh STATE_DIR COMMAND [ARGS...]
# STATE_DIR is emptied and holds the keyring files (XDG_DATA_HOME) and the daemon's sockets
# (XDG_RUNTIME_DIR). The keyring password is random and never stored: the keyring lives for one run.
# The command's exit status is this script's; the daemon and the bus end with the command.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 STATE_DIR COMMAND [ARGS...]" >&2
  exit 2
fi
state=$1
shift
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  command -v "$tool" >/dev/null || { echo "with_keyring: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
rm -rf "$state"
mkdir -p "$state/data" "$state/runtime"
chmod 700 "$state/runtime"
XDG_DATA_HOME=$(cd "$state/data" && pwd)
XDG_RUNTIME_DIR=$(cd "$state/runtime" && pwd)
export XDG_DATA_HOME XDG_RUNTIME_DIR
# Whatever session the caller has must not leak in.
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
exec dbus-run-session -- sh -c '
  # The daemon outlives its bus unless stopped, so it runs in the foreground of this shell.
  head -c 24 /dev/urandom | base64 | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$daemon" 2>/dev/null; then
      echo "with_keyring: gnome-keyring-daemon did not start" >&2
      kill "$daemon" 2>/dev/null
      exit 2
    fi
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  exit "$status"' with_keyring "$@"
