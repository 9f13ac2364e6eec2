#!/usr/bin/env bash
# Runs a Windows program under 64-bit wine in the build's own prefix (build/windows/wine-prefix, or
# KOVRA_WINE_PREFIX; made on first use), never the user's; ends it after KOVRA_WINE_TIMEOUT seconds
# (default 300).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${KOVRA_WINE_PREFIX:-$root/build/windows/wine-prefix}
export WINEDEBUG=-all
# No Mono or Gecko: the prefix is made offline and the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.kovra-ready" ]; then
    rm -rf "$WINEPREFIX"
    timeout 300 "$wine" wineboot --init >/dev/null 2>&1
    timeout 60 wineserver -w
    touch "$WINEPREFIX/.kovra-ready"
  fi
) 9>"$WINEPREFIX.lock"
exec timeout --kill-after=10 "${KOVRA_WINE_TIMEOUT:-300}" "$wine" "$@"
