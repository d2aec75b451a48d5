#!/usr/bin/env bash
# Instruction counts of the growth series: each size runs once (one iteration) under
# callgrind, counting only the code inside the benchmark's `Counted` scope, and the
# count per item shows the growth free of caches and timer noise. A series marked "1:"
# does the same work at every size (lookups in a table of N entries): its count is
# shown per iteration, not divided by N.
# Usage: callgrind.sh PRAXORIA_BENCH RESULTS_DIR [REGEX]   (bench/run.sh --callgrind calls it;
# REGEX limits the series to the benchmark names it matches)
set -euo pipefail
bench=$1
results=$2
only=${3:-.}
out="$results/callgrind${3:+-partial}.txt"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

series=(
  "BM_HttpPipeline 16 256 4096"
  "BM_HttpTrickle 16 256 1024"
  "BM_HttpFormFieldsInOrder 64 256 1024 4096"
  "BM_HttpFormFieldsShuffled 64 256 1024 4096"
  "BM_ObjReadAll 1000 10000 100000"
  "BM_PmFileStartup 1000 10000 100000"
  "BM_ObjReadFields 8 32 128 512"
  "BM_OmAdd 1000 10000 100000"
  "BM_OmGet 1000 10000 100000"
  "BM_OmUpdate 1000 10000 100000"
  "1:BM_ContentTypeGet 16 256 4096"
  "BM_ServerCycleIdle 16 256 4096"
  "BM_ServerCycleRequests 16 64 256 1024"
  "BM_MenuBuild 16 256 4096"
  "BM_MenuCreate 16 256 4096"
)

{
  printf "%-28s %8s %16s %12s %7s\n" benchmark N instructions "per N (*)" ratio
  for line in "${series[@]}"; do
    read -r name sizes <<<"$line"
    per_n=1
    if [[ $name == 1:* ]]; then
      name=${name#1:}
      per_n=0
    fi
    [[ $name =~ $only ]] || continue
    base=""
    for n in $sizes; do
      f="$tmp/$name-$n.out"
      valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$f" \
        "$bench" --benchmark_filter="^$name/$n\$" --benchmark_min_time=0.000001 \
        >/dev/null 2>"$tmp/log"
      ir=$(grep -E '^(summary|totals):' "$f" | head -1 | awk '{print $2}')
      per=$ir
      [ "$per_n" = 0 ] || per=$((ir / n))
      [ -n "$base" ] || base=$per
      printf "%-28s %8d %16d %12d %7s\n" "$name" "$n" "$ir" "$per" \
        "$(awk -v a="$per" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
    done
  done
  echo "(*) per iteration for BM_ContentTypeGet (three lookups whatever the table size)"
} | tee "$out"
