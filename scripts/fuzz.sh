#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for a share of the given number of seconds (default 30):
# the HTTP reader, which sees the most hostile input, gets a double share. Further
# arguments name the targets to run (default: all). New inputs go to
# build-fuzz/corpus/<target>/; the committed seeds in fuzz/corpus/<target>/ stay as
# they are. A finding stops the script with libFuzzer's status and leaves the input as
# build-fuzz/crash-* (or leak-*, timeout-*). Without clang++ the run is skipped.
set -euo pipefail
seconds=${1:-30}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ not found, fuzzing skipped"
  exit 0
fi
all=(http_reader_fuzz objfile_fuzz config_fuzz dates_fuzz decimal_fuzz locale_fuzz
  form_inputs_fuzz)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

# Longest input per target: whole requests and files, or one field's text.
max_len() {
  case $1 in
    http_reader_fuzz | objfile_fuzz | config_fuzz) echo 16384 ;;
    *) echo 512 ;;
  esac
}

dir=build-fuzz
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPRAXORIA_FUZZ=ON -DPRAXORIA_TESTS=OFF >/dev/null
fi
cmake --build "$dir" --target "${targets[@]}"

shares=$((${#targets[@]} + 1))
for t in "${targets[@]}"; do
  share=$((seconds / shares))
  [ "$t" = http_reader_fuzz ] && share=$((share * 2))
  [ "$share" -ge 1 ] || share=1
  name=${t%_fuzz}
  corpus="$dir/corpus/$name"
  mkdir -p "$corpus" "fuzz/corpus/$name"
  echo "fuzz.sh: $t for ${share}s"
  (cd "$dir" && "fuzz/$t" -max_total_time="$share" -max_len="$(max_len "$t")" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "corpus/$name" "$root/fuzz/corpus/$name")
done
