#!/usr/bin/env bash
# Start-up benchmark of build/kovra against a bare WebKitGTK window; see run.ts.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec npx tsx bench/startup/run.ts "$@"
