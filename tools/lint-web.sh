#!/usr/bin/env bash
# The checks of the TypeScript and Vue code: import direction, ESLint, Prettier's layout.
# Exits non-zero on any finding, after running all three.
# `--format` lays the files out instead of checking them.
set -uo pipefail
cd "$(dirname "$0")/.."
files=("interface/**/*.{ts,vue}" "sim/**/*.ts" "e2e/**/*.ts" "bench/**/*.ts" ./*.config.ts eslint.config.js)
if [ "${1:-}" = --format ]; then exec npx prettier --write --log-level warn "${files[@]}"; fi
failed=0
npx depcruise --config .dependency-cruiser.cjs interface sim || failed=1
npx eslint --max-warnings 0 interface sim e2e bench ./*.config.ts eslint.config.js || failed=1
npx prettier --check --log-level warn "${files[@]}" || failed=1
exit $failed
