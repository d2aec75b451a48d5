#!/usr/bin/env bash
# Builds the program if needed (only the program, not the tests) and starts it in the
# user's data folder (scripts/launch.sh), so that the calculations never live in the
# source tree: rebuilding or deleting build/ leaves them alone. Arguments go to the
# program. Needs root only when setup.sh has packages to install.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja >/dev/null
fi
cmake --build build --target praxoria
PRAXORIA_PROGRAM="$root/build/praxoria" exec sh "$root/scripts/launch.sh" "$@"
