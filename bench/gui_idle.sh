#!/usr/bin/env bash
# The window's own cost beside a minimal GLFW + Dear ImGui window (bench/gui), both under the
# same Xvfb, inside scripts/netns-topology (so the Wi-Fi tab's gateway answers its pings) with a
# local HTTPS stand-in for the speed-test service. Frames are counted at the buffer swap by an
# LD_PRELOAD shim (bench/gui/swap_counter.c); CPU is the process's own time plus that of its
# children (ping), from /proc. Prints one table with the ratio to the minimal window:
#   first frame on screen; frames/s and CPU idle on each tab and minimised; frames/s and CPU
#   during a test visible, minimised and unmapped; resident memory before and after each of
#   TESTS tests.
#
#   bench/gui_idle.sh [build/default]        (as root)
#   env: PELLORAN_BIN (another pelloran binary, e.g. an older build), TESTS (5), IDLE_S (10),
#        LAUNCHES (5, first-frame launches of each program)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath "${1:-build/default}")
bin=$(realpath "${PELLORAN_BIN:-$build/src/app/pelloran}")
minimal=$build/bench/gui/gui_minimal_window
shim=$build/bench/gui/libswap_counter.so
xwin=$build/tests/e2e/xwin_tool
tests=${TESTS:-5} idle=${IDLE_S:-10} launches=${LAUNCHES:-5}

if [ "${PELLORAN_BENCH_INSIDE:-}" != 1 ]; then
  for f in "$bin" "$minimal" "$shim" "$xwin"; do [ -e "$f" ] || { echo "missing $f" >&2; exit 2; }; done
  # The speed-test host resolves to the router, whose stand-in holds a certificate from a CA
  # that only the home namespace trusts.
  etc=$(mktemp -d) tls=$(mktemp -d)
  trap 'rm -rf "$etc" "$tls"' EXIT
  mkdir -p "$etc/ssl/certs"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=bench CA" \
    -keyout "$tls/ca.key" -out "$etc/ssl/certs/ca-certificates.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=speed.cloudflare.com" \
    -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  openssl x509 -req -in "$tls/server.csr" -CA "$etc/ssl/certs/ca-certificates.crt" \
    -CAkey "$tls/ca.key" -CAcreateserial -CAserial "$tls/ca.srl" -days 2 -out "$tls/server.crt" \
    -extfile <(echo "subjectAltName=DNS:speed.cloudflare.com") 2>/dev/null
  [ -f /etc/ssl/openssl.cnf ] && cp /etc/ssl/openssl.cnf "$etc/ssl/"
  printf '127.0.0.1 localhost\n10.77.0.1 speed.cloudflare.com\n' >"$etc/hosts"
  echo "nameserver 10.77.0.1" >"$etc/resolv.conf"
  status=0
  PELLORAN_BENCH_INSIDE=1 PELLORAN_HOME_ETC=$etc BENCH_TLS=$tls \
    scripts/netns-topology "$0" "$build" || status=$?
  exit $status
fi

for tool in Xvfb xwininfo; do command -v $tool >/dev/null || { echo "needs $tool"; exit 1; }; done
work=$(mktemp -d)
xpid= spid= pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$spid" ] && kill "$spid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Everything but the stand-in is refused at once by the router (no route out: unreachable), so a
# test's other checks fail in seconds rather than at their deadlines.
ip netns exec "$PELLORAN_ROUTER_NS" sysctl -qw net.ipv4.ip_forward=1
ip -n "$PELLORAN_ROUTER_NS" route add unreachable default
ip netns exec "$PELLORAN_ROUTER_NS" python3 bench/network/speed_server.py "$PELLORAN_GATEWAY_IP" \
  443 --tls "$BENCH_TLS/server.crt" "$BENCH_TLS/server.key" &
spid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "https://speed.cloudflare.com/__down?bytes=1" && break
  sleep 0.05
done
curl -sf -o /dev/null "https://speed.cloudflare.com/__down?bytes=1" || { echo "no speed-test stand-in"; exit 1; }

# -noreset: programs come and go here; a server reset between them refuses connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

hz=$(getconf CLK_TCK)
# Every call to the X helper is bounded: a reply that never comes must not stall the run.
xw() { timeout 150 "$xwin" "$@"; }
title="Pelloran by Kestova"
nowNs() { date +%s%N; }
# start <name> <program...>: runs it with the swap counter; sets $pid.
start() {
  local name=$1
  shift
  rm -f "$work/$name.swaps"
  SWAP_COUNTER_FILE="$work/$name.swaps" LD_PRELOAD="$shim" LP_NUM_THREADS=0 "$@" \
    >"$work/$name.log" 2>&1 &
  pid=$!
  pids+=("$pid")
}
stopProgram() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
swaps() { [ -s "$work/$1.swaps" ] && awk '{print $1}' "$work/$1.swaps" || echo 0; }
cpuTicks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$1/stat"; }
rssKb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
anonKb() { awk '/^RssAnon/ {print $2}' "/proc/$1/status"; }
windowOf() {  # windowOf <title>: the window id once it is mapped
  local id=
  for _ in $(seq 200); do
    id=$(xwininfo -name "$1" -int 2>/dev/null | awk '/Window id:/ {print $4}') && [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}

# firstOnce <name> <"x y #colour"> <program...>: ms from exec until the window shows that colour
# at that point (its first frame on screen; a frame drawn before the window is mapped is not).
firstOnce() {
  local name=$1 probe=$2 t0 t1 title
  shift 2
  title=$([ "$name" = minimal ] && echo minimal || echo "Pelloran by Kestova")
  t0=$(nowNs)
  start "$name" "$@"
  xw wait-pixel "$title" $probe 30000 >/dev/null ||
    { echo "no first frame from $name: $(tail -n 3 "$work/$name.log")" >&2; exit 1; }
  t1=$(nowNs)
  echo $(( (t1 - t0) / 1000000 ))
  sleep 0.3
  stopProgram "$pid"
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# measure <name> <pid> <seconds>: "frames/s cpu%" over that span.
measure() {
  local s0 c0 s1 c1
  s0=$(swaps "$1"); c0=$(cpuTicks "$2")
  sleep "$3"
  s1=$(swaps "$1"); c1=$(cpuTicks "$2")
  awk -v s=$((s1 - s0)) -v c=$((c1 - c0)) -v t="$3" -v hz="$hz" \
    'BEGIN { printf "%.2f %.1f\n", s / t, 100 * c / hz / t }'
}

declare -A R
row() { R[$1]=$2; }

# ---- first frame, alternating programs in the same server ----------------------------------
# Launched in turn, so both see the same load.
ffP=() ffM=()
for _ in $(seq "$launches"); do
  ffP+=($(firstOnce pelloran "7 9 #172033" "$bin"))
  ffM+=($(firstOnce minimal "770 650 #0A1221" "$minimal" minimal))
done
row first "$(median "${ffP[@]}") $(median "${ffM[@]}")"

# ---- the minimal window: idle, minimised, memory --------------------------------------------
start minimal "$minimal" minimal
mpid=$pid
mwid=$(windowOf minimal)
[ -n "$mwid" ] || { echo "the minimal window never showed: $(tail -n 3 "$work/minimal.log")"; exit 1; }
sleep 2
mIdle=$(measure minimal "$mpid" "$idle")
xw iconify "$mwid"
sleep 1
mHidden=$(measure minimal "$mpid" "$idle")
xw restore "$mwid"
mRss=$(rssKb "$mpid") mAnon=$(anonKb "$mpid")
stopProgram "$mpid"

# ---- the program ------------------------------------------------------------------------------
start pelloran "$bin"
ppid=$pid
started=$(date +%s)
wid=$(xw wait-pixel "$title" 7 9 "#172033" 20000) ||
  { echo "the program's window never showed: $(tail -n 3 "$work/pelloran.log")"; exit 1; }
tabY=100
click() { xw click "$wid" "$1" "$2"; }
sleep 3
# The strip gains a bar with each of the first 30 samples (one a minute's filling); a steady
# link changes nothing after that.
for tab in "wifi_filling 50" "internet 150" "devices 270"; do
  set -- $tab
  click "$2" $tabY
  sleep 2
  row "idle_$1" "$(measure pelloran "$ppid" "$idle") $mIdle"
done
click 50 $tabY
sleep 1
xw iconify "$wid"
sleep 1
row idle_hidden "$(measure pelloran "$ppid" "$idle") $mHidden"
xw restore "$wid"
while [ $(( $(date +%s) - started )) -lt 66 ]; do sleep 1; done
row idle_wifi_full "$(measure pelloran "$ppid" "$idle") $mIdle"

# A test on the Internet tab: its progress bar's track shows while it runs and hides at its end.
click 150 $tabY
track="278 206" trackFill="#121A2A" background="#0B1320"
runTest() {  # runTest [during...]: starts a test, runs the command 1 s in, waits for the end
  xw wait-pixel "$title" $track "$background" 20000 >/dev/null
  click 715 213
  xw wait-pixel "$title" $track "$trackFill" 5000 >/dev/null || { echo "no test started"; exit 1; }
  sleep 1
  [ $# -gt 0 ] && "$@"
  xw wait-pixel "$title" $track "$background" 120000 >/dev/null || { echo "a test never ended"; exit 1; }
}
during() { row "$1" "$(measure pelloran "$ppid" 4) - -"; }
hidden() {  # hidden <row> <iconify|unmap>
  xw "$2" "$wid"
  sleep 0.5
  row "$1" "$(measure pelloran "$ppid" 4) - -"
  if [ "$2" = iconify ]; then xw restore "$wid"; else xw map "$wid"; fi
}
sleep 1
rss0=$(rssKb "$ppid") anon0=$(anonKb "$ppid")
rssSeries=() anonSeries=()
afterTest() {
  sleep 1
  rssSeries+=($(rssKb "$ppid"))
  anonSeries+=($(anonKb "$ppid"))
}
t0=$(date +%s)
runTest during run_visible
t1=$(date +%s)
afterTest
runTest hidden run_minimised iconify
afterTest
runTest hidden run_unmapped unmap
afterTest
for _ in $(seq 4 "$tests"); do
  runTest
  afterTest
done
stopProgram "$ppid"

# ---- the table --------------------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else printf "-" }'; }
line() {  # line <label> <unit> <pelloran> <minimal>
  printf '| %-50s | %14s | %14s | %6s |\n' "$1 ($2)" "$3" "$4" "$(ratio "$3" "$4")"
}
echo
echo "pelloran: $bin"
echo "test length: about $((t1 - t0)) s; LAUNCHES=$launches IDLE_S=$idle TESTS=$tests"
printf '| %-50s | %14s | %14s | %6s |\n' measure pelloran minimal ratio
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..52})" "$(printf -- '-%.0s' {1..16})" \
  "$(printf -- '-%.0s' {1..16})" "$(printf -- '-%.0s' {1..8})"
set -- ${R[first]}
line "first frame on screen, median of $launches" ms "$1" "$2"
for k in idle_wifi_filling:"idle, Wi-Fi tab, strip filling" \
         idle_wifi_full:"idle, Wi-Fi tab, strip full" idle_internet:"idle, Internet tab" \
         idle_devices:"idle, My Network tab" idle_hidden:"idle, minimised" \
         run_visible:"test running, visible" run_minimised:"test running, minimised" \
         run_unmapped:"test running, unmapped"; do
  set -- ${R[${k%%:*}]}
  line "${k#*:}" frames/s "$1" "$3"
  line "${k#*:}" "CPU %" "$2" "$4"
done
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
# Resident memory as "all (anonymous)": the rest is mapped files, such as library code that a
# first test pages in (the TLS libraries) and that the system can drop at any time.
mem() { echo "$(mb "$1") ($(mb "$2"))"; }
line "resident (anonymous), before the first test" MB "$(mem "$rss0" "$anon0")" "$(mem "$mRss" "$mAnon")"
for i in "${!rssSeries[@]}"; do
  line "resident (anonymous), after test $((i + 1))" MB "$(mem "${rssSeries[$i]}" "${anonSeries[$i]}")" \
    "$(mem "$mRss" "$mAnon")"
done
awk -v a="$rss0" -v b="${rssSeries[-1]}" -v c="$anon0" -v d="${anonSeries[-1]}" -v n="$tests" \
  'BEGIN { printf "resident growth over %d tests: %+.1f MB (anonymous %+.1f MB)\n", n, (b - a) / 1024, (d - c) / 1024 }'
