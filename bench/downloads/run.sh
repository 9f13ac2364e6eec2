#!/usr/bin/env bash
# Download benchmark: builds the bench, serves generated files from 127.0.0.1 with
# python3's http.server, and prints kovra's times against curl and sha256sum.
#   bench/downloads/run.sh [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="${KOVRA_BENCH_BUILD:-$repo/build/bench-downloads}"
rounds="${1:-3}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 >/dev/null

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kovra-bench-downloads.XXXXXX")"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/data"
for i in $(seq -w 0 19); do head -c 20M /dev/urandom >"$scratch/data/f$i.bin"; done
head -c 1G /dev/urandom >"$scratch/data/installer.exe"
# 300 processing results of about 1.8 MiB: three different files, each linked a hundred times.
for i in 0 1 2; do head -c 1843K /dev/urandom >"$scratch/data/base$i.jpg"; done
for i in $(seq 0 299); do ln -s "base$((i % 3)).jpg" "$scratch/data/$(printf 'r%03d.jpg' "$i")"; done

# Port 0: the server picks a free port and names it on its first line.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$scratch/data" >"$scratch/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$scratch/server.log" | head -n1)"
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "http.server did not start" >&2; exit 1; }

"$build/kovra_downloads_bench" "http://127.0.0.1:$port" "$scratch/data" "$scratch/work" "$rounds"
