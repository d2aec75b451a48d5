#!/usr/bin/env bash
# Whole-program figures of the packed calculator, all in one run:
#   start-up time to the first answered request (empty data file, 1,000 calculations),
#   resident memory idle and with 1,000 calculations loaded, CPU use while idle,
#   the latency distribution of the evaluation page on loopback, and requests per
#   second with wrk for /docs/default.css beside nginx serving the same file.
#
#   bash bench/run.sh --program      builds the program in build-bench/ and runs this
#   bash bench/program.sh            uses build/praxoria (build it first)
#   PRAXORIA_BIN=path bash bench/program.sh
# Tunables (environment): IDLE_SECONDS (10), LATENCY_REQUESTS (200), WRK_SECONDS (10),
# STARTS (7: start-ups timed per data file, besides the one measured further),
# CALCULATIONS (1000: the calculations of the loaded data file).
# Installs wrk and nginx-light with apt-get when they are missing (needs root).
# Every process it starts is stopped by its pid on exit, also on failure. The report
# goes to stdout and to build-bench/bench-results/program.txt (wrk's own output to
# program-wrk.txt beside it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${PRAXORIA_BIN:-$root/build/praxoria}
idle_seconds=${IDLE_SECONDS:-10}
latency_requests=${LATENCY_REQUESTS:-200}
wrk_seconds=${WRK_SECONDS:-10}
starts=${STARTS:-7}
calculations=${CALCULATIONS:-1000}
examples=("$root"/app/resources/App/Beispiele/Einzelpraxis3.txt
  "$root"/app/resources/App/Beispiele/Einzelpraxis2.txt)
results="$root/build-bench/bench-results"
startup_timeout_ms=20000

[ -x "$bin" ] || { echo "no program at $bin (build it first)" >&2; exit 1; }

install_tools() {
  local missing=()
  command -v wrk >/dev/null || missing+=(wrk)
  command -v nginx >/dev/null || missing+=(nginx-light)
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing ${missing[*]}: install them or run as root" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  # The package starts its own nginx service; only ours is measured.
}
install_tools

work=$(mktemp -d /tmp/praxoria-program.XXXXXX)
chmod 755 "$work" # nginx's worker, started as root, reads the file as "nobody"
pids=()
stop_pid() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local p
  for p in "${pids[@]}"; do stop_pid "$p"; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$results"
report="$results/program.txt"
: >"$report"
say() { echo "$*" | tee -a "$report"; }

now_ns() { date +%s%N; }
clk_tck=$(getconf CLK_TCK)

# CPU time of all threads of a process in ns (scheduler accounting, finer than ticks).
cpu_ns() {
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    sum=$((sum + $(cut -d' ' -f1 "$t")))
  done
  echo "$sum"
}
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' /proc/"$1"/status; }
wakeups() {
  awk '$1 == "voluntary_ctxt_switches:" || $1 == "nonvoluntary_ctxt_switches:" {s += $2}
    END {print s}' /proc/"$1"/status
}

# Starts the program in its own folder DIR (data file beside it) and waits for the
# first answered request. Sets app_pid, app_port, app_startup_ms.
start_app() {
  local dir=$1 t0 line deadline
  cp "$bin" "$dir/praxoria"
  t0=$(now_ns)
  (cd "$dir" && BROWSER=true exec ./praxoria >"$dir/log.txt" 2>&1) &
  app_pid=$!
  pids+=("$app_pid")
  deadline=$((t0 + startup_timeout_ms * 1000000))
  app_port=
  while [ -z "$app_port" ]; do
    line=$(grep -o 'WebServer started on [0-9.]*:[0-9]*' "$dir/log.txt" 2>/dev/null || true)
    app_port=${line##*:}
    [ "$(now_ns)" -lt "$deadline" ] || { echo "program did not start" >&2; exit 1; }
    kill -0 "$app_pid" 2>/dev/null || { echo "program exited" >&2; cat "$dir/log.txt" >&2; exit 1; }
    [ -n "$app_port" ] || sleep 0.005
  done
  until curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$app_port/"; do
    [ "$(now_ns)" -lt "$deadline" ] || { echo "no answer from the program" >&2; exit 1; }
    sleep 0.005
  done
  app_startup_ms=$((($(now_ns) - t0) / 1000000))
}

# Times `starts` start-ups on the folder's data file, each stopped after its first
# answer; sets med, lo, hi (ms).
startup_series() {
  local dir=$1 i times=()
  for ((i = 0; i < starts; i++)); do
    start_app "$dir"
    times+=("$app_startup_ms")
    stop_app
  done
  read -r med lo hi < <(printf '%s\n' "${times[@]}" | sort -n |
    awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)], t[1], t[NR]}')
}

stop_app() {
  stop_pid "$app_pid"
  local keep=() p
  for p in "${pids[@]}"; do [ "$p" = "$app_pid" ] || keep+=("$p"); done
  pids=("${keep[@]}")
}

# A fresh session: the start page's links carry its number.
new_session() {
  curl -s "http://127.0.0.1:$1/" | grep -m1 -o 'session=[0-9]*' | cut -d= -f2
}

# N sequential requests, one curl (and connection) each: "total connect starttransfer"
# in seconds per line.
latency_series() {
  local url=$1 out=$2 i
  : >"$out"
  for ((i = 0; i < latency_requests; i++)); do
    # A random pause of 0 to 50 ms, so that the requests do not lock onto one phase
    # of the server's cycle.
    sleep "0.0$(printf '%02d' $((RANDOM % 50)))"
    curl -s -o /dev/null -w '%{time_total} %{time_connect} %{time_starttransfer} %{http_code}\n' \
      "$url" >>"$out"
  done
}

# Median / p90 / max of a latency file in ms; the second argument names the series.
latency_stats() {
  python3 - "$1" "$2" <<'EOF'
import sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
bad = sum(1 for r in rows if r[3] != "200")
t = sorted(float(r[0]) * 1000 for r in rows)
def q(p): return t[min(len(t) - 1, int(p * len(t)))]
print(f"{sys.argv[2]:<34} n={len(t)} median {q(0.5):6.1f} ms  p90 {q(0.9):6.1f} ms"
      f"  max {t[-1]:6.1f} ms  min {t[0]:5.1f} ms  mean {sum(t)/len(t):6.1f} ms"
      + (f"  NOT 200: {bad}" if bad else ""))
EOF
}
median_ms() {
  python3 -c "import sys; t=sorted(float(l.split()[0])*1000 for l in open(sys.argv[1]) if l.strip()); print(f'{t[len(t)//2]:.2f}')" "$1"
}

# wrk at C connections for SECONDS: requests per second and the non-2xx count.
wrk_rps() {
  local url=$1 conns=$2 out
  out=$(wrk -t1 -c"$conns" -d"${wrk_seconds}s" --latency "$url")
  echo "$out" >>"$work/wrk.txt"
  local rps errs
  rps=$(echo "$out" | awk '/Requests\/sec:/ {print $2}')
  errs=$(echo "$out" | awk '/Non-2xx/ {print $NF}')
  echo "$rps ${errs:-0}"
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

say "# Whole-program figures, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
say "# program: $bin ($(stat -c %s "$bin") bytes)"

# ---- 1. empty data file: start-up, idle memory and CPU, latency, wrk ----
empty="$work/empty"
mkdir -p "$empty"
startup_series "$empty"
start_app "$empty"
port=$app_port
pid=$app_pid
say ""
say "start-up to first answered request, empty data file, $starts starts: median $med ms (min $lo, max $hi; port $port)"
sleep 1
say "resident memory idle (empty data file, after one page): VmRSS $(status_kb "$pid" VmRSS) kB, VmHWM $(status_kb "$pid" VmHWM) kB"

c0=$(cpu_ns "$pid"); k0=$(cpu_ticks "$pid"); w0=$(wakeups "$pid"); t0=$(now_ns)
sleep "$idle_seconds"
c1=$(cpu_ns "$pid"); k1=$(cpu_ticks "$pid"); w1=$(wakeups "$pid"); t1=$(now_ns)
python3 - "$c0" "$c1" "$k0" "$k1" "$w0" "$w1" "$t0" "$t1" "$clk_tck" <<'EOF' | tee -a "$report"
import sys
c0, c1, k0, k1, w0, w1, t0, t1, hz = map(int, sys.argv[1:])
wall = (t1 - t0) / 1e9
cpu = (c1 - c0) / 1e9
print(f"CPU while idle over {wall:.1f} s: {cpu * 1000:.1f} ms = {100 * cpu / wall:.3f} % of one CPU"
      f" (schedstat); /proc/<pid>/stat utime+stime: {k1 - k0} ticks of 1/{hz} s;"
      f" {(w1 - w0) / wall:.1f} context switches/s, {1e6 * cpu / max(1, w1 - w0):.0f} us CPU per wake-up")
EOF

session=$(new_session "$port")
curl -s -o /dev/null "http://127.0.0.1:$port/app/beispiel/Einzelpraxis3?session=$session"
eval_url="http://127.0.0.1:$port/app/auswertung/1?session=$session"
page=$(curl -s "$eval_url")
[[ $page == *"Einzelpraxis 3"*"</html>"* ]] || { echo "evaluation page without the example" >&2; exit 1; }
css_url="http://127.0.0.1:$port/docs/default.css"

say ""
say "latency, $latency_requests sequential requests, one curl and connection each:"
c0=$(cpu_ns "$pid")
latency_series "$eval_url" "$work/lat-eval.txt"
c1=$(cpu_ns "$pid")
latency_stats "$work/lat-eval.txt" "praxoria evaluation page" | tee -a "$report"
eval_cpu_ms=$(python3 -c "print(f'{($c1 - $c0) / 1e6 / $latency_requests:.2f}')")
c0=$(cpu_ns "$pid")
latency_series "$css_url" "$work/lat-css.txt"
c1=$(cpu_ns "$pid")
latency_stats "$work/lat-css.txt" "praxoria /docs/default.css" | tee -a "$report"
css_cpu_ms=$(python3 -c "print(f'{($c1 - $c0) / 1e6 / $latency_requests:.2f}')")
# One keep-alive client that sends its next request as soon as the answer is in.
python3 "$root/bench/keepalive.py" "praxoria evaluation page" "$eval_url" \
  "$latency_requests" >"$work/ka-eval.txt"
python3 "$root/bench/keepalive.py" "praxoria /docs/default.css" "$css_url" \
  "$latency_requests" >"$work/ka-css.txt"

read -r p1 e1 < <(wrk_rps "$css_url" 1)
read -r p10 e10 < <(wrk_rps "$css_url" 10)
curl -s -o "$work/default.css" "$css_url"
stop_app

# ---- 2. nginx serving the same bytes on loopback ----
ng="$work/nginx"
mkdir -p "$ng/www/docs" "$ng/tmp"
cp "$work/default.css" "$ng/www/docs/default.css"
ng_port=$(free_port)
cat >"$ng/nginx.conf" <<EOF
# One worker: the calculator serves from one thread as well.
worker_processes 1;
daemon off;
pid $ng/nginx.pid;
error_log $ng/error.log;
events { worker_connections 256; }
http {
  access_log off;
  types { text/css css; }
  client_body_temp_path $ng/tmp/body;
  proxy_temp_path $ng/tmp/proxy;
  fastcgi_temp_path $ng/tmp/fastcgi;
  uwsgi_temp_path $ng/tmp/uwsgi;
  scgi_temp_path $ng/tmp/scgi;
  server {
    listen 127.0.0.1:$ng_port;
    root $ng/www;
  }
}
EOF
nginx -e "$ng/error.log" -p "$ng" -c "$ng/nginx.conf" &
ng_pid=$!
pids+=("$ng_pid")
ng_url="http://127.0.0.1:$ng_port/docs/default.css"
for _ in $(seq 200); do
  curl -sf -o /dev/null "$ng_url" && break
  sleep 0.05
done
cmp -s <(curl -s "$ng_url") "$work/default.css" || { echo "nginx does not serve the file" >&2; exit 1; }
latency_series "$ng_url" "$work/lat-nginx.txt"
python3 "$root/bench/keepalive.py" "nginx /docs/default.css" "$ng_url" \
  "$latency_requests" >"$work/ka-nginx.txt"
read -r n1 f1 < <(wrk_rps "$ng_url" 1)
read -r n10 f10 < <(wrk_rps "$ng_url" 10)
stop_pid "$ng_pid"

latency_stats "$work/lat-nginx.txt" "nginx /docs/default.css" | tee -a "$report"
python3 - "$(median_ms "$work/lat-eval.txt")" "$(median_ms "$work/lat-css.txt")" \
  "$(median_ms "$work/lat-nginx.txt")" "$eval_cpu_ms" "$css_cpu_ms" <<'EOF' | tee -a "$report"
import sys
ev, css, ngx, ev_cpu, css_cpu = map(float, sys.argv[1:])
print(f"server CPU per request (upper bound: includes the idle cycle's share): evaluation page {ev_cpu:.2f} ms, default.css {css_cpu:.2f} ms")
rest = max(0.0, ev - ev_cpu - ngx)
print(f"evaluation page: median {ev:.1f} ms, of which server CPU {ev_cpu:.2f} ms and client + loopback"
      f" (nginx median) {ngx:.1f} ms; the rest, {rest:.1f} ms ({100 * rest / ev:.0f} %), is waiting")
EOF
say ""
say "latency, $latency_requests sequential requests on one keep-alive connection, each sent when the last answer is in:"
cat "$work/ka-eval.txt" "$work/ka-css.txt" "$work/ka-nginx.txt" | tee -a "$report"
say ""
say "requests/s for /docs/default.css ($(stat -c %s "$work/default.css") bytes), wrk -t1 -d${wrk_seconds}s, same run:"
python3 - "$p1" "$n1" "$p10" "$n10" "$e1" "$e10" "$f1" "$f10" <<'EOF' | tee -a "$report"
import sys
p1, n1, p10, n10 = map(float, sys.argv[1:5])
errs = sys.argv[5:]
for c, p, n in ((1, p1, n1), (10, p10, n10)):
    print(f"  {c:>2} connection(s): praxoria {p:9.1f}   nginx {n:9.1f}   praxoria/nginx {p / n:.4f}"
          f"  (nginx {n / p:.0f}x)")
if any(e != "0" for e in errs):
    print(f"  non-2xx responses: praxoria {errs[0]}/{errs[1]}, nginx {errs[2]}/{errs[3]}")
EOF

# ---- 3. 1,000 calculations: start-up and memory ----
full="$work/full"
mkdir -p "$full"
python3 "$root/bench/gen_calculations.py" "$full/Kalkulationen.txt" "$calculations" "${examples[@]}"
objects=$(grep -c $'^[0-9]' "$full/Kalkulationen.txt")
size=$(stat -c %s "$full/Kalkulationen.txt")
startup_series "$full"
start_app "$full"
say ""
say "start-up to first answered request, $calculations calculations ($objects objects, $size bytes), $starts starts: median $med ms (min $lo, max $hi)"
sleep 1
say "resident memory idle with $calculations calculations: VmRSS $(status_kb "$app_pid" VmRSS) kB, VmHWM $(status_kb "$app_pid" VmHWM) kB"
session=$(new_session "$app_port")
list=$(curl -s -w '\n%{time_total}' "http://127.0.0.1:$app_port/app/kalkulation?session=$session")
rows=$(echo "$list" | grep -c 'kalkulation/select/' || true)
say "calculation list ($rows rows): $(echo "$list" | tail -1 | awk '{printf "%.1f", $1 * 1000}') ms; afterwards VmRSS $(status_kb "$app_pid" VmRSS) kB, VmHWM $(status_kb "$app_pid" VmHWM) kB"
stop_app
cp "$work/wrk.txt" "$results/program-wrk.txt"
say ""
say "# full wrk output: $results/program-wrk.txt"
