#!/usr/bin/env bash
# Task store benchmark: realtime updates and full merges on a store of 5,000 tasks (Node).
# Prints a table; see README.md for recorded results.
set -euo pipefail
cd "$(dirname "$0")/../.."
npx tsx bench/task-store/storeBench.ts
