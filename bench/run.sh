#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (Release) and runs them all.
#   bash bench/run.sh                 every benchmark; results in build-bench/bench-results/
#   bash bench/run.sh FILTER          only those whose name matches the regex FILTER
#   bash bench/run.sh --callgrind     instruction counts of the growth series (valgrind)
# Needs libbenchmark-dev; --callgrind also needs valgrind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=build-bench
data="$dir/bench-data"
results="$dir/bench-results"

# The build shares the machine with the other build folders: one build at a time.
flock /tmp/praxoria-build.lock bash -c "
  if [ ! -f '$dir/build.ninja' ]; then
    cmake -S . -B '$dir' -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAXORIA_TESTS=OFF \
      -DPRAXORIA_BENCH=ON >/dev/null
  fi
  cmake --build '$dir' --target praxoria_bench"

for n in 1000 10000 100000; do
  [ -f "$data/objects-$n.txt" ] || python3 bench/gen_objects.py "$data" "$n"
done
export PRAXORIA_BENCH_DATA="$root/$data"
mkdir -p "$results"

if [ "${1:-}" = "--callgrind" ]; then
  exec bash bench/callgrind.sh "$dir/bench/praxoria_bench" "$results"
fi

filter=${1:-.}
"$dir/bench/praxoria_bench" --benchmark_filter="$filter" \
  --benchmark_out="$results/bench.json" --benchmark_out_format=json \
  --benchmark_counters_tabular=true | tee "$results/bench.txt"
python3 bench/ratios.py "$results/bench.json" | tee "$results/ratios.txt"
