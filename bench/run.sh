#!/usr/bin/env bash
# `make bench`: every benchmark in turn; each prints its own table.
set -uo pipefail
cd "$(dirname "$0")"
failed=()
for bench in startup downloads task-store task-board new-task; do
  echo "== bench/$bench"
  bash "$bench/run.sh" || failed+=("$bench")
done
((${#failed[@]} == 0)) || { echo "failed: ${failed[*]}"; exit 1; }
