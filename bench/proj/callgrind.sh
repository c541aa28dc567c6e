#!/usr/bin/env bash
# Instructions per point of each case of bench_proj under callgrind (repeatable on a
# busy machine, unlike wall-clock times): only the bench's own Run... functions are
# counted (not the library's RunSpecifiedBenchmarks around them, which would take in
# PROJ's set-up), and the count is divided by iterations x points. A zero minimum time
# makes one iteration: with more, the library's trial runs before the reported one
# would be counted too.
#   bench/proj/callgrind.sh [build/release/bench/bench_proj] [filter]
set -euo pipefail
BENCH=${1:-build/release/bench/bench_proj}
FILTER=${2:-.}
POINTS=4096
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in $("$BENCH" --benchmark_list_tests=true --benchmark_filter="$FILTER"); do
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*namespace)::Run*' \
    --callgrind-out-file="$out/cg" "$BENCH" --benchmark_filter="^$name\$" --benchmark_min_time=0 \
    --benchmark_format=csv > "$out/csv" 2>/dev/null
  iters=$(awk -F, -v n="\"$name\"" '$1 == n { print $2 }' "$out/csv")
  ir=$(awk '/^totals:/ { print $2 }' "$out/cg")
  awk -v n="$name" -v ir="$ir" -v it="$iters" -v p="$POINTS" 'BEGIN { printf "%s %.0f instructions a point\n", n, ir / (it * p) }'
done
