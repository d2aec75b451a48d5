#!/usr/bin/env bash
# scripts/run.sh keeps the calculations out of the source tree: in a clone of this
# repository, with HOME in a temporary folder, the program is built and started, a
# calculation is saved through its form, the program stops; then build/ is deleted,
# run.sh builds and starts again, and the calculation is still there.
#
# Two builds of the program: minutes on a cold machine, so it is not part of
# scripts/test.sh; run it after changing run.sh or launch.sh. Uses ccache when present.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
git clone -q "$root" "$work/src"
export HOME=$work/home BROWSER=true
mkdir -p "$HOME"
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

# Starts run.sh in the background and sets `port` from the program's start line.
start() {
  : >"$work/out"
  bash "$work/src/scripts/run.sh" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 1800); do
    port=$(sed -n 's/^WebServer started on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/out")
    [ -n "$port" ] && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$work/out"; echo "run.sh ended early" >&2; exit 1; }
    sleep 1
  done
  echo "no start line" >&2
  exit 1
}
stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}
page() { curl -s -H 'Host: 127.0.0.1' "http://127.0.0.1:$port$1"; }

start
session=$(page /app | sed -n 's/.*name="session" value="\([0-9]*\)".*/\1/p' | head -1)
curl -s -H 'Host: 127.0.0.1' -o /dev/null \
  --data "session=$session&c-id=0&c-name=Bleibt+erhalten&c-save=x" \
  "http://127.0.0.1:$port/app/kalkulation/edit/q"
stop
data=$HOME/.local/share/praxoria/Kalkulationen.txt
grep -q 'Bleibt erhalten' "$data" || { echo "not saved in $data" >&2; exit 1; }

rm -rf "$work/src/build"
start
page /app/kalkulation | grep -q 'Bleibt erhalten' || { echo "lost after rm -rf build" >&2; exit 1; }
stop
echo "run_twice: the calculation outlived rm -rf build"
