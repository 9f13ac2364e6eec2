#!/usr/bin/env bash
# New-task benchmark: builds the interface, then sends 300 pictures of about 2 MB through the flow
# in headless Chromium against a sim on loopback, beside curl -F of the same files. Prints a table.
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=build/bench/new-task/interface
KOVRA_ENABLE_ADMIN_LOGIN=1 npx vite build --outDir "$PWD/$OUT" --emptyOutDir --logLevel warn
npx tsx bench/new-task/newTask.bench.ts "$PWD/$OUT"
# The tiles in both engines (needs `make build` for the window; BENCH_ENGINES=chromium runs one).
npx tsx bench/new-task/tiles.bench.ts "$PWD/$OUT"
