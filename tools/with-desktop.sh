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
# A throwaway keyring for this session only.
export XDG_DATA_HOME="${XDG_DATA_HOME:-$(mktemp -d)}"
eval "$(printf 'kovra\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
exec "$@"
