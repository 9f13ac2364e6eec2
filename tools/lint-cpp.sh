#!/usr/bin/env bash
# Lints the C++ host: clang-format must leave src/, tests/ and tools/embed/ as they are (.clang-format),
# and clang-tidy (.clang-tidy) must find nothing in the sources and tests that build/cmake compiles.
# Needs build/cmake/compile_commands.json, which `make build` writes. Arguments narrow clang-tidy to
# the files whose path matches one of them (a quick look while editing): tools/lint-cpp.sh dispatcher.
# With --format (`make format`), rewrites the files clang-format checks instead, and stops there.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
status=0

mapfile -t sources < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/embed/*.cpp')
if [ "${1:-}" = --format ]; then
  exec clang-format -i "${sources[@]}"
fi
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}" || { status=1; echo "clang-format: run \`make format\`"; }

# Only build/cmake: the sanitizer and fuzz builds beside it compile the same files with other flags.
database=build/cmake/compile_commands.json
if [ ! -f "$database" ]; then
  echo "clang-tidy: $database is missing; run \`make build\` first"
  exit 1
fi
pattern="^$root/(src|tests)/"
(($#)) && pattern="$pattern.*($(IFS='|'; echo "$*"))"
echo "clang-tidy: $(grep -cE "\"file\": \"${pattern#^}" "$database") files on ${JOBS:-2} jobs (a few minutes)"
# Only the findings are shown: not each command, nor the count of warnings dropped outside our headers.
run-clang-tidy -quiet -j "${JOBS:-2}" -p build/cmake "$pattern" 2>&1 |
  grep -vE $'^(\e\\[[0-9;]*m)*(clang-tidy(-[0-9]+)? |[0-9]+ warnings? (and [0-9]+ errors? )?generated\\.|Suppressed [0-9]+ warnings|Use -header-filter)'
((PIPESTATUS[0] == 0)) || status=1
exit $status
