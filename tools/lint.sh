#!/usr/bin/env bash
# `make lint`: every lint, each run even when one before it failed.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
bash tools/lint-cpp.sh || status=1
bash tools/lint-web.sh || status=1
exit $status
