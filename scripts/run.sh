#!/usr/bin/env bash
# Builds Praxoria if needed and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" build
exec "$root/build/praxoria" "$@"
