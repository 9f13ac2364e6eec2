#!/usr/bin/env bash
# Runs every libFuzzer target of the sanitizer build for SECONDS each (default 60) over its seed
# corpus in tests/fuzz/corpus/<target>. New inputs go to a scratch folder, so the repository's
# corpus changes only by hand; a crash leaves its input in build/sanitize/fuzz-crashes/.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bin=build/sanitize/tests/fuzz
crashes=build/sanitize/fuzz-crashes
mkdir -p "$crashes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for corpus in tests/fuzz/corpus/*/; do
  target=$(basename "$corpus")
  if [ ! -x "$bin/$target" ]; then echo "fuzz: $bin/$target is missing (build the kovra_checks target of build/sanitize)"; failed=1; continue; fi
  mkdir -p "$scratch/$target"
  echo "fuzz: $target for ${seconds}s"
  # rss_limit bounds memory per input; malloc_limit catches single huge allocations.
  if ! "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$crashes/$target-" "$scratch/$target" "$corpus" >"$scratch/$target.log" 2>&1; then
    tail -40 "$scratch/$target.log"
    failed=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$scratch/$target.log" | tr '\n' ' '
    echo
  fi
done
exit $failed
