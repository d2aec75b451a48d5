#!/usr/bin/env bash
# Builds Praxoria and its tests if needed and runs every test, the browser tests last.
# With --sanitize, the unit and integration tests run in a separate AddressSanitizer +
# UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  bash scripts/build.sh build-asan -DPRAXORIA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ctest --test-dir build-asan --output-on-failure -j2
else
  bash scripts/build.sh build
  ctest --test-dir build --output-on-failure -j2
  bash scripts/e2e.sh
fi
