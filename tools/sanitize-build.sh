#!/usr/bin/env bash
# The sanitizer build: clang, AddressSanitizer + UndefinedBehaviorSanitizer, the libFuzzer targets,
# in build/sanitize. Builds only what the host tests and the fuzz targets need (not the program or
# the interface). With "ctest", then runs the host tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/sanitize
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKOVRA_SANITIZE=ON -DKOVRA_FUZZ=ON >/dev/null
fi
cmake --build "$dir" -j "${JOBS:-2}" --target kovra_checks
if [ "${1:-}" = ctest ]; then
  # halt_on_error: a finding fails the test that made it, with its report.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  ctest --test-dir "$dir" -LE 'native|program' --output-on-failure -j "${JOBS:-2}"
fi
