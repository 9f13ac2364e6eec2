#!/usr/bin/env bash
# Task board benchmark: builds the interface, then scrolls 5,000 tasks in headless Chromium
# while the sim announces 50 task updates a second. Prints a table (see README.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=build/bench/task-board/interface
# The benchmark opens the panel with a stored operator record, which this build honours.
KOVRA_ENABLE_ADMIN_LOGIN=1 npx vite build --outDir "$PWD/$OUT" --emptyOutDir --logLevel warn
npx tsx bench/task-board/board.bench.ts "$PWD/$OUT"
