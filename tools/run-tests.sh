#!/usr/bin/env bash
# Runs every suite; exits non-zero if any fails, after running them all.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
logs=build/test-logs
mkdir -p "$logs"
# Each suite's output is also kept in build/test-logs, so the summary at the end can name what failed
# even when the later suites have pushed it out of a short log tail.
run() {
  local name=$1; shift
  echo "== $name"
  "$@" 2>&1 | tee "$logs/$name.log"
  ((PIPESTATUS[0] == 0)) || failed+=("$name")
}

run host      ctest --test-dir build/cmake -LE native --output-on-failure
# The Windows build and its tests under wine (docs/windows.md): its libraries are built once into
# build/windows/deps and kept; each test program runs once.
run windows   make --no-print-directory test-windows
run lint-cpp  bash tools/lint-cpp.sh
run sanitize  bash tools/sanitize-build.sh ctest
run fuzz      bash tools/fuzz.sh "${KOVRA_FUZZ_SECONDS:-5}"
run lint-web  bash tools/lint-web.sh
run typecheck npx vue-tsc --noEmit -p tsconfig.json
run unit      npx vitest run
[ -f e2e/browser/vitest.config.ts ] && run browser npx vitest run --config e2e/browser/vitest.config.ts
[ -f e2e/native/vitest.config.ts ] && run native bash tools/with-desktop.sh npx vitest run --config e2e/native/vitest.config.ts

if ((${#failed[@]})); then
  for name in "${failed[@]}"; do
    echo "== what failed in $name"
    # Test runners' failure lines (vitest, ctest), without colour codes; the whole log stays in build/test-logs.
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" |
      grep -E '^ *(FAIL|×|✗|[0-9]+% tests passed|The following tests FAILED|[0-9]+ - )|AssertionError|Error:' | head -60
  done
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
