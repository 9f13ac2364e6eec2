#!/usr/bin/env bash
# `make run`: the simulated server with demo data and a demo build of the panel connected to it.
# The demo build carries the sim's operator token (made once per checkout); the release build carries none.
# Without a display the panel runs under Xvfb and a screenshot is written to build/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
port=${KOVRA_SIM_PORT:-38110}

token_file=build/demo-token
[ -s "$token_file" ] || openssl rand -hex 24 >"$token_file"
token=$(<"$token_file")

echo "== building the demo panel"
KOVRA_TOKEN="$token" KOVRA_DEFAULT_API_URL="http://127.0.0.1:$port" \
  npx vite build --outDir "$PWD/build/demo-interface" --emptyOutDir --logLevel warn
cmake -S . -B build/cmake-demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKOVRA_PREBUILT_INTERFACE="$PWD/build/demo-interface" -DKOVRA_OUTPUT_DIR="$PWD/build/demo" >/dev/null
cmake --build build/cmake-demo -j 2 --target kovra

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT INT TERM

echo "== starting sim on 127.0.0.1:$port"
node --import tsx sim/main.ts --port "$port" --token "$token" --data build/sim-data &
pids+=($!)
for _ in $(seq 1 100); do curl -sf "http://127.0.0.1:$port/health" >/dev/null && break; sleep 0.2; done
kill -0 "${pids[-1]}" 2>/dev/null || { echo "sim did not start (is port $port taken? set KOVRA_SIM_PORT)"; exit 1; }

if [ -n "${DISPLAY:-}" ]; then
  echo "== starting the panel (close its window to stop)"
  build/demo/kovra
  exit 0
fi

echo "== no display: running the panel under Xvfb (screen sized to the window)"
KOVRA_SCREEN=1280x820x24 bash tools/with-desktop.sh bash -c '
  build/demo/kovra & app=$!
  sleep "${KOVRA_SCREENSHOT_DELAY:-10}"
  import -window root build/screenshot.png
  kill $app; wait $app 2>/dev/null || true'
echo "screenshot written to build/screenshot.png"
