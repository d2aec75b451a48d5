#!/usr/bin/env bash
# Checks the packages scripts/package.sh built, as a user would meet them: installs them
# with dpkg -i over a copy of an earlier version in the data folder, asks
# /usr/bin/praxoria for its version (the installed one replaced that copy), starts it with HOME in a
# temporary folder and asks it for its first page on loopback, checks that a trap report
# names functions with the debug package installed and gives addresses only without it,
# and removes both with dpkg -r. Needs root. Arguments: the two .deb files (default: the
# ones in build/ for the project's version).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh: installing packages needs root" >&2
  exit 1
fi
project=$(sed -n 's/^project(Praxoria VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=${1:-build/praxoria_${project}_amd64.deb}
deb_dbg=${2:-build/praxoria-dbgsym_${project}_amd64.deb}
for f in "$deb" "$deb_dbg"; do
  [ -f "$f" ] || { echo "package-test.sh: $f missing (scripts/package.sh builds it)" >&2; exit 1; }
done
version=$(dpkg-deb -f "$deb" Version)
if dpkg -s praxoria >/dev/null 2>&1; then
  echo "package-test.sh: praxoria is installed already; not touching it" >&2
  exit 1
fi

home=$(mktemp -d /tmp/praxoria-package-XXXXXX)
pid=
installed=0
cleanup() {
  if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if ((installed)); then dpkg -r praxoria-dbgsym praxoria >/dev/null 2>&1 || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "package-test.sh: $*" >&2
  for f in "$home"/out.txt "$home"/err.txt; do [ -f "$f" ] && sed 's/^/  /' "$f" >&2; done
  exit 1
}

# Starts the installed program as a user with HOME=$home; sets pid.
start() {
  HOME=$home BROWSER=true XDG_DATA_HOME= /usr/bin/praxoria >"$home/out.txt" 2>"$home/err.txt" &
  pid=$!
}
# Waits up to 20 s for a text in a file.
await() {  # file, text
  for _ in $(seq 200); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# Stops the program by its pid; fails unless it ends with status 0.
stop() {
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# A copy a user made from an earlier version, dated after the package was built: the
# installed program must still replace it.
data=$home/.local/share/praxoria
mkdir -p "$data"
printf '#!/bin/sh\necho Praxoria, eine alte Fassung\n' >"$data/praxoria"
chmod 755 "$data/praxoria"
sleep 1  # the installation a second later, for file dates in whole seconds

echo "Installing $deb and $deb_dbg"
installed=1
dpkg -i "$deb" "$deb_dbg" >/dev/null

said=$(HOME=$home praxoria --version)
[ "$said" = "Praxoria $version" ] || fail "praxoria --version says \"$said\", the package carries $version"
echo "praxoria --version: $said"

start
await "$home/out.txt" "WebServer started on 127.0.0.1:" || fail "no \"WebServer started\" line"
sleep 0.2  # the whole line
port=$(sed -n 's/.*WebServer started on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$home/out.txt" | head -1)
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
answer=$(head -1 <&3 | tr -d '\r')
exec 3<&-
[ "$answer" = "HTTP/1.1 200 OK" ] || fail "GET / on port $port answered \"$answer\""
echo "GET / on 127.0.0.1:$port: $answer"
stop
[ -f "$data/Kalkulationen.txt" ] || fail "no Kalkulationen.txt in $data"

# A value that does not convert stops the start-up with a trap report; the stripped
# program names its functions from the debug package, and only from there.
trap_report() {  # prints the report of one start
  rm -rf "$data/Traps"
  printf 'VexokivWebServer.profile abc\r\n' >"$data/ConfigPre.txt"
  start
  await "$home/err.txt" "report Traps/" || fail "no trap report"
  stop
  rm "$data/ConfigPre.txt"
  cat "$data"/Traps/*
}
report=$(trap_report)
grep -q ' praxoria+0x.* in VexokivStartup::' <<<"$report" ||
  fail "the trap report names no functions with the debug package installed: $report"
echo "trap report with praxoria-dbgsym: functions named"
dpkg -r praxoria-dbgsym >/dev/null
report=$(trap_report)
grep -q ' praxoria+0x' <<<"$report" || fail "the trap report has no stack: $report"
if grep -q ' in VexokivStartup::' <<<"$report"; then
  fail "the trap report names functions without the debug package: the program is not stripped"
fi
echo "trap report without praxoria-dbgsym: addresses only"

dpkg -r praxoria >/dev/null
installed=0
for f in /usr/bin/praxoria /usr/lib/praxoria /usr/share/applications/praxoria.desktop; do
  [ ! -e "$f" ] || fail "$f is left after dpkg -r"
done
[ -f "$data/Kalkulationen.txt" ] || fail "dpkg -r took the user's data"
echo "removed with dpkg -r; the user's data left alone"
echo "package test passed"
