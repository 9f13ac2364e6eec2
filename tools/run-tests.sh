#!/usr/bin/env bash
# Runs every suite; exits non-zero if any fails, after running them all.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
run() { local name=$1; shift; echo "== $name"; "$@" || failed+=("$name"); }

run host      ctest --test-dir build/cmake -LE native --output-on-failure
run lint-cpp  bash tools/lint-cpp.sh
run sanitize  bash tools/sanitize-build.sh ctest
run fuzz      bash tools/fuzz.sh "${KOVRA_FUZZ_SECONDS:-5}"
run lint-web  bash tools/lint-web.sh
run typecheck npx vue-tsc --noEmit -p tsconfig.json
run unit      npx vitest run
[ -f e2e/browser/vitest.config.ts ] && run browser npx vitest run --config e2e/browser/vitest.config.ts
[ -f e2e/native/vitest.config.ts ] && run native bash tools/with-desktop.sh npx vitest run --config e2e/native/vitest.config.ts

if ((${#failed[@]})); then echo "FAILED: ${failed[*]}"; exit 1; fi
echo "all suites passed"
