#!/usr/bin/env bash
# Runs a command with a display (Xvfb when there is none) and a session bus with an unlocked keyring,
# so the host's window and its Secret Service storage work on a headless machine.
set -euo pipefail
if [ -z "${KOVRA_IN_DESKTOP:-}" ]; then
  export KOVRA_IN_DESKTOP=1
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 ${KOVRA_SCREEN:-1920x1080x24}" dbus-run-session -- "$0" "$@"
  fi
  exec dbus-run-session -- "$0" "$@"
fi
# A throwaway keyring for this session only, ended with it.
export XDG_DATA_HOME="${XDG_DATA_HOME:-$(mktemp -d)}"
printf 'kovra\n' | gnome-keyring-daemon --unlock --foreground --components=secrets >/dev/null 2>&1 &
keyring=$!
trap 'kill "$keyring" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  busctl --user status org.freedesktop.secrets >/dev/null 2>&1 && break
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.1
done
"$@"
