#!/usr/bin/env bash
# Task board benchmark: scrolls 5,000 tasks in headless Chromium and in the real kovra window
# (build/kovra, from `make build`) while the sim announces task updates. Prints a table (README.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=build/bench/task-board/interface
# Chromium opens the panel with a stored operator record, which this build honours; the window
# signs in through the connection form of the build the user gets.
KOVRA_ENABLE_ADMIN_LOGIN=1 npx vite build --outDir "$PWD/$OUT" --emptyOutDir --logLevel warn
npx tsx bench/task-board/board.bench.ts "$PWD/$OUT"
