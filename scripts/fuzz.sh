#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs the HTTP reader target for the given number of seconds
# (default 30). New inputs go to build-fuzz/corpus/; the committed seeds stay as they are.
# Without clang++ the run is skipped.
set -euo pipefail
seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found, fuzzing skipped"
  exit 0
fi
dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPRAXORIA_FUZZ=ON -DPRAXORIA_TESTS=OFF >/dev/null
fi
cmake --build "$dir" --target http_reader_fuzz
corpus="$dir/corpus/http_reader"
mkdir -p "$corpus"
"$dir/fuzz/http_reader_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$corpus" fuzz/corpus/http_reader
