#!/usr/bin/env bash
# A real device scan (lanscan_scan_run) against the resolver a home router runs, in sealed
# namespaces: N permanent neighbours on 10.80.0.0/16, and a "router" namespace behind a veth
# whose 10.81.0.1 is the scan's only nameserver.
#   dnsmasq: dnsmasq with its default limits (150 concurrent forwarded queries), forwarding to
#            ptr_stub.py on the router's loopback, which names every address after 30 ms.
#   cold:    as dnsmasq, but each run starts the stub afresh, then dnsmasq once the stub
#            listens, and the scan as soon as dnsmasq listens (both seen with ss: nothing is
#            asked before the scan), with the router's link-layer address forgotten: the first
#            scan after the router comes up.
#   late:    as cold, but the stub answers none of the questions that reach it in its first
#            LATE ms (default 400) after the first: the router's upstream is not reachable yet
#            when the scan starts (LATE=2000: not during the whole scan).
#   dnsmasq6: as dnsmasq, but the scan's only nameserver is the router's IPv6 address fd82::1
#            (the router hands out no IPv4 resolver).
#   norecurse: the first nameserver, 10.81.0.3 on the router, answers every question at once
#            with NOERROR, no record, no recursion offered (RA and AA clear); the second is the
#            dnsmasq at 10.81.0.1.
#   nothing: the scan's nameserver is 127.0.0.53, where nothing listens (a stopped local
#            resolver); the router then receives nothing.
# Prints per run the scan's length, the names found, the threads still alive when it returned
# (abandoned look-ups), the datagrams the router received (the system's own look-ups included)
# and dropped (UDP receive errors, IPv4 and IPv6: no buffer room), the batch's datagrams (ptr), and how often dnsmasq logged that it had
# reached its limit of concurrent forwards; cold and late: how many names its upstream gave it
# (by then: the run's look-ups abandoned at its end still arrive for a second).
#
#   bench/lanscan/resolver_sealed.sh BUILD_DIR [N=254] [ROUNDS=3]
#                     [dnsmasq|cold|late|dnsmasq6|norecurse|nothing] [scan|ptr]
#
# "ptr" runs only our own PTR questions (lanscan_scan_run ptr), without the system's look-up,
# which also names devices and also sends datagrams to the router.
#
# Needs root, iproute2, python3 and dnsmasq-base; nothing leaves the namespaces, which have no
# route out, and dnsmasq's only upstream is the stub.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [N] [ROUNDS] [dnsmasq|cold|late|dnsmasq6|norecurse|nothing] [scan|ptr]}
n=${2:-254}
rounds=${3:-3}
mode=${4:-dnsmasq}
what=${5:-scan}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/neighbours.sh"
run="$build/bench/lanscan/lanscan_scan_run"
[ -x "$run" ] || { echo "missing $run" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root" >&2; exit 77; }
case "$mode" in dnsmasq | cold | late | dnsmasq6 | norecurse | nothing) ;;
  *) echo "resolver: dnsmasq, cold, late, dnsmasq6, norecurse or nothing" >&2; exit 2 ;;
esac
case "$what" in scan) args=() ;; ptr) args=(ptr) ;; *) echo "scan or ptr" >&2; exit 2 ;; esac

ns="pl-rs-$$-${RANDOM}"
router="$ns-r"
work=$(mktemp -d)
stub=""
dns=""
refuser=""
stop() { [ -n "$1" ] && kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
cleanup() {
  stop "$dns"
  stop "$stub"
  stop "$refuser"
  ip netns del "$ns" 2>/dev/null || true
  ip netns del "$router" 2>/dev/null || true
  rm -rf "/etc/netns/$ns" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$ns"
ip netns add "$router"
ip -n "$ns" link set lo up
ip -n "$router" link set lo up
ip -n "$ns" link add up0 type veth peer name rt0 netns "$router"
ip -n "$ns" addr add 10.81.0.2/24 dev up0
ip -n "$ns" link set up0 up
ip -n "$router" addr add 10.81.0.1/24 dev rt0
ip -n "$router" link set rt0 up
ip -n "$router" addr add 10.81.0.3/24 dev rt0
ip -n "$ns" addr add fd82::2/64 dev up0 nodad
ip -n "$router" addr add fd82::1/64 dev rt0 nodad

add_neighbours "$ns" "$n" "$work"
mkdir -p "/etc/netns/$ns"
printf '127.0.0.1 localhost\n' > "/etc/netns/$ns/hosts"
case "$mode" in
  nothing) printf 'nameserver 127.0.0.53\n' ;;
  dnsmasq6) printf 'nameserver fd82::1\n' ;;
  norecurse) printf 'nameserver 10.81.0.3\nnameserver 10.81.0.1\n' ;;
  *) printf 'nameserver 10.81.0.1\n' ;;
esac > "/etc/netns/$ns/resolv.conf"

# Whether a UDP socket of the router's listens at ADDRESS:PORT, within 5 s.
listening() {
  for _ in $(seq 500); do
    ip netns exec "$router" ss -lun | grep -q "$1" && return 0
    sleep 0.01
  done
  return 1
}
start_stub() {
  local mute=()
  [ "$mode" = late ] && mute=("mute=${LATE:-400}")
  ip netns exec "$router" python3 "$here/ptr_stub.py" 127.0.0.1:5353 delay=30 "${mute[@]}" \
    '*=.lan.' &
  stub=$!
  listening '127.0.0.1:5353 ' || { echo "the stub did not start" >&2; exit 1; }
}
case "$mode" in dnsmasq | dnsmasq6 | norecurse) start_stub ;; esac
if [ "$mode" = norecurse ]; then
  ip netns exec "$router" python3 "$here/ptr_stub.py" 10.81.0.3 norecurse &
  refuser=$!
fi
# Started afresh for each run, so no run finds the names of the one before in its cache.
start_dnsmasq() {
  : > "$work/dnsmasq.log"
  local extra=()
  # Each question and reply logged: how many names came from the upstream during the run.
  if [ "$mode" = cold ] || [ "$mode" = late ]; then extra=(--log-queries); fi
  ip netns exec "$router" dnsmasq "${extra[@]}" --keep-in-foreground --conf-file=/dev/null --no-resolv \
    --no-hosts --server=127.0.0.1#5353 --listen-address=10.81.0.1 --listen-address=fd82::1 --bind-interfaces \
    --user=root --pid-file= --log-facility="$work/dnsmasq.log" &
  dns=$!
  if [ "$mode" = cold ] || [ "$mode" = late ]; then
    listening '10.81.0.1:53 ' || { echo "dnsmasq did not start" >&2; exit 1; }
    ip -n "$ns" neigh flush dev up0
    return
  fi
  for _ in $(seq 100); do
    ip netns exec "$ns" dig +short +tries=1 +time=1 @10.81.0.1 -x 10.81.0.1 2>/dev/null |
      grep -q . && return
    sleep 0.1
  done
  echo "dnsmasq did not answer" >&2
  exit 1
}
rx() { ip netns exec "$router" cat /sys/class/net/rt0/statistics/rx_packets; }
drops() {
  ip netns exec "$router" sh -c "awk '/^Udp: [0-9]/ {print \$6}' /proc/net/snmp;
    awk '/^Udp6RcvbufErrors/ {print \$2}' /proc/net/snmp6" | awk '{n += $1} END {print n}'
}

echo "$n neighbours; resolver: $mode; $what"
for ((r = 1; r <= rounds; r++)); do
  if [ "$mode" = cold ] || [ "$mode" = late ]; then
    stop "$stub"
    start_stub
  fi
  [ "$mode" != nothing ] && start_dnsmasq
  rx0=$(rx)
  drops0=$(drops)
  ip netns exec "$ns" "$run" "${args[@]}" > "$work/out"
  sleep 1  # the look-ups the scan abandoned still arrive
  named=$(grep -c '^named ' "$work/out" || true)
  limit=$(grep -c 'Maximum number of concurrent DNS queries' "$work/dnsmasq.log" 2>/dev/null || true)
  upstream=""
  if [ "$mode" = cold ] || [ "$mode" = late ]; then
    upstream=$(grep -c 'reply .* is h-' "$work/dnsmasq.log" || true)
  fi
  echo "run $r: $(grep '^elapsed' "$work/out") s ($(grep '^hostnames' "$work/out") s)," \
    "$(grep '^devices' "$work/out") devices," \
    "$(grep '^sent' "$work/out" || echo 'sent -') by the batch," \
    "named $named, $(grep '^threads' "$work/out" | tr -s ' \t' ' ') threads alive," \
    "router received $(( $(rx) - rx0 )) datagrams, dropped $(( $(drops) - drops0 ))," \
    "dnsmasq at its limit ${limit:-0} times${upstream:+, upstream named $upstream}"
  stop "$dns"
  dns=""
done
