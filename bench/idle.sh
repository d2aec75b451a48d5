#!/usr/bin/env bash
# CPU use and wake-ups of the program while nobody uses it.
#
#   bash bench/idle.sh PROGRAM [SECONDS]
#
# Starts PROGRAM (a praxoria executable; SECONDS defaults to 60) in a fresh temporary
# folder holding a copy of it (the program refuses a second start per folder), waits
# until it has said its port and a few seconds more, then measures over SECONDS: the
# CPU time it used (utime + stime of /proc/PID/stat) and how often it was switched in
# (voluntary and nonvoluntary context switches of /proc/PID/status, one per wake-up).
# No request is sent during the measurement. Prints one line; stops the program by its
# pid with SIGTERM and removes the folder, also on failure.
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 PROGRAM [SECONDS]" >&2; exit 2; }
program=$1
seconds=${2:-60}
settle_seconds=3
start_timeout_s=20
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "SECONDS must be a whole number > 0" >&2; exit 2; }

dir=$(mktemp -d /tmp/praxoria-idle.XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

cp "$program" "$dir/praxoria"
(cd "$dir" && BROWSER=true exec ./praxoria >"$dir/log.txt" 2>&1) &
pid=$!

port=
deadline=$((SECONDS + start_timeout_s))
while [ -z "$port" ] && [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$pid" 2>/dev/null || { echo "program exited:" >&2; cat "$dir/log.txt" >&2; exit 1; }
  line=$(grep -o 'WebServer started on [0-9.]*:[0-9]*' "$dir/log.txt" 2>/dev/null || true)
  port=${line##*:}
  [ -n "$port" ] || sleep 0.1
done
[ -n "$port" ] || { echo "program did not start" >&2; exit 1; }
sleep "$settle_seconds"

# utime + stime in clock ticks (fields 14 and 15; the name in field 2 may hold spaces).
cpu_ticks() { sed 's/^.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }
switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2} END {print n}' "/proc/$pid/status"
}

c0=$(cpu_ticks)
w0=$(switches)
t0=$(date +%s%N)
sleep "$seconds"
c1=$(cpu_ticks)
w1=$(switches)
t1=$(date +%s%N)

python3 - "$program" "$port" "$c0" "$c1" "$w0" "$w1" "$t0" "$t1" "$(getconf CLK_TCK)" <<'EOF'
import sys
prog, port = sys.argv[1], sys.argv[2]
c0, c1, w0, w1, t0, t1, hz = map(int, sys.argv[3:])
wall = (t1 - t0) / 1e9
cpu = (c1 - c0) / hz
print(f"{prog} (port {port}): idle {wall:.1f} s: CPU {cpu * 1000:.0f} ms = {100 * cpu / wall:.3f} %, "
      f"{w1 - w0} wake-ups = {(w1 - w0) / wall:.2f} per second")
EOF
