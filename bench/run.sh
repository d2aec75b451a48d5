#!/usr/bin/env bash
# Builds the benchmarks and the packed program in build-bench/ (Release) and runs them.
#   bash bench/run.sh                    everything below, one after the other
#   bash bench/run.sh --micro [REGEX]    the Google Benchmark series (REGEX: names to run)
#   bash bench/run.sh REGEX              the same as --micro REGEX
#   bash bench/run.sh --callgrind [REGEX]  instruction counts of the growth series (valgrind)
#   bash bench/run.sh --program          the whole-program figures (bench/program.sh)
# Results go to build-bench/bench-results/. Needs libbenchmark-dev, valgrind for the
# instruction counts; the whole-program run installs wrk and nginx-light itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
dir=build-bench
data="$dir/bench-data"
results="$dir/bench-results"

mode=all
case "${1:-}" in
  --micro | --callgrind | --program)
    mode=${1#--}
    shift
    ;;
  --*)
    echo "bench/run.sh: unknown option $1" >&2
    exit 2
    ;;
  "") ;;
  *) mode=micro ;;
esac
filter=${1:-.}

# The build shares the machine with the other build folders: one build at a time.
flock /tmp/praxoria-build.lock bash -c "
  if [ ! -f '$dir/build.ninja' ]; then
    cmake -S . -B '$dir' -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRAXORIA_TESTS=OFF \
      -DPRAXORIA_BENCH=ON >/dev/null
  fi
  cmake --build '$dir' --target praxoria_bench praxoria_packed"

for n in 1000 10000 100000; do
  [ -f "$data/objects-$n.txt" ] || python3 bench/gen_objects.py "$data" "$n"
done
export PRAXORIA_BENCH_DATA="$root/$data"
mkdir -p "$results"

micro() {
  "$dir/bench/praxoria_bench" --benchmark_filter="$filter" \
    --benchmark_out="$results/bench.json" --benchmark_out_format=json \
    --benchmark_counters_tabular=true | tee "$results/bench.txt"
  python3 bench/ratios.py "$results/bench.json" | tee "$results/ratios.txt"
}
callgrind() {
  if [ "$filter" = . ]; then
    bash bench/callgrind.sh "$dir/bench/praxoria_bench" "$results"
  else
    bash bench/callgrind.sh "$dir/bench/praxoria_bench" "$results" "$filter"
  fi
}
program() { PRAXORIA_BIN="$root/$dir/praxoria" bash bench/program.sh; }

case $mode in
  micro) micro ;;
  callgrind) callgrind ;;
  program) program ;;
  all)
    micro
    callgrind
    program
    ;;
esac
