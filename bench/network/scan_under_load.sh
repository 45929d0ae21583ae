#!/usr/bin/env bash
# Latency and DNS figures of a whole Internet test on a busy home line. Two namespaces:
#
#   [home 10.77.0.2] veth-h ---- tbf DOWN/UP ---- veth-n [internet 10.77.0.1]
#
# "internet" holds, on its loopback, the addresses the program dials: the public resolvers
# (answering after fixed holds, one silent), the latency endpoints (near: no delay but the line's),
# and the speed-test service over HTTPS (speed_server.py with a test CA that "home" trusts through
# /etc/netns/HOME/ssl). The router's own resolver is 10.77.0.1. Runs network_scan_run in "home":
# the latency probe and the DNS benchmark once alone on the idle line, then ROUNDS full runs, and
# prints the medians over the runs next to the configured holds and the idle figures.
#
#   bench/network/scan_under_load.sh BUILD_DIR [ROUNDS=5] [DOWN_MBIT=100] [UP_MBIT=20]
#
# Hostile services, for the runs that check results stay true: PELLORAN_BENCH_HOLDS replaces
# holds ("1.1.1.1=refused 1.0.0.1=refused 10.77.0.1=30"; "refused" answers REFUSED at once), and
# PELLORAN_BENCH_UPLOAD sets how the service meets the upload (speed_server.py --upload: fair,
# never-read, reset, close).
#
# With HUNG_RESOLVECTL=SECONDS the runs find a `resolvectl` on PATH that never ends (it blocks
# until killed), each run gets a deadline of SECONDS, and the idle phase is left out: a hung
# resolver discovery must not cost the run its other checks.
#
# Needs root, iproute2, openssl and python3; nothing leaves the two namespaces it creates.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROUNDS] [DOWN_MBIT] [UP_MBIT]}
rounds=${2:-5}
down=${3:-100}
up=${4:-20}
here=$(cd "$(dirname "$0")" && pwd)
run="$build/bench/network/network_scan_run"
[ -x "$run" ] || { echo "missing $run (build the default preset first)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root" >&2; exit 77; }

# Holds in ms, as a resolver far away would answer; "silent" never answers.
declare -A holds=(
  [10.77.0.1]=3                                    # the router's resolver ("Current")
  [1.1.1.1]=8 [1.0.0.1]=8                          # Cloudflare
  [8.8.8.8]=14 [8.8.4.4]=14                        # Google
  [9.9.9.9]=22 [149.112.112.112]=22                # Quad9
  [208.67.222.222]=31 [208.67.220.220]=31          # OpenDNS
  [94.140.14.14]=silent [94.140.15.15]=silent      # AdGuard
)
for o in ${PELLORAN_BENCH_HOLDS:-}; do holds[${o%%=*}]=${o#*=}; done
upload=${PELLORAN_BENCH_UPLOAD:-fair}
service_ip=192.0.2.80  # speed.cloudflare.com, kestova.com, www.cloudflare.com

tag="$$-${RANDOM}"
home="pl-slh-$tag"
net="pl-sln-$tag"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  ip netns del "$home" 2>/dev/null || true
  ip netns del "$net" 2>/dev/null || true
  rm -rf "/etc/netns/$home" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A test CA and a certificate for the service's names; "home" trusts only that CA.
ossl() { openssl "$@" >/dev/null 2>&1; }
ossl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/ca.key" \
  -out "$work/ca.pem" -days 1 -subj "/CN=Pelloran Bench CA"
ossl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/srv.key" \
  -out "$work/srv.csr" -subj "/CN=speed.cloudflare.com"
printf 'subjectAltName=DNS:speed.cloudflare.com,DNS:kestova.com,DNS:www.cloudflare.com\n' \
  > "$work/ext.cnf"
ossl x509 -req -in "$work/srv.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/srv.pem" -days 1 -extfile "$work/ext.cnf"

ip netns add "$home"
ip netns add "$net"
mkdir -p "/etc/netns/$home/ssl/certs"
cp /etc/ssl/openssl.cnf "/etc/netns/$home/ssl/" 2>/dev/null || true
cp "$work/ca.pem" "/etc/netns/$home/ssl/certs/ca-certificates.crt"
echo "nameserver 10.77.0.1" > "/etc/netns/$home/resolv.conf"
printf '127.0.0.1 localhost\n%s speed.cloudflare.com kestova.com www.cloudflare.com\n' \
  "$service_ip" > "/etc/netns/$home/hosts"

ip link add veth-h netns "$home" type veth peer name veth-n netns "$net"
ip -n "$home" link set lo up
ip -n "$net" link set lo up
ip -n "$home" addr add 10.77.0.2/24 dev veth-h
ip -n "$net" addr add 10.77.0.1/24 dev veth-n
ip -n "$home" link set veth-h up
ip -n "$net" link set veth-n up
ip -n "$home" route add default via 10.77.0.1
for a in "${!holds[@]}" "$service_ip"; do
  [ "$a" = 10.77.0.1 ] || ip -n "$net" addr add "$a/32" dev lo
done
# The line: DOWN Mbit/s towards home, UP Mbit/s from it, each with a queue of up to 50 ms.
ip netns exec "$net" tc qdisc add dev veth-n root tbf rate "${down}mbit" burst 16000 latency 50ms
ip netns exec "$home" tc qdisc add dev veth-h root tbf rate "${up}mbit" burst 16000 latency 50ms

stub_args=()
for a in "${!holds[@]}"; do stub_args+=("$a=${holds[$a]}"); done
ip netns exec "$net" python3 "$here/dns_stub.py" "${stub_args[@]}" &
pids+=($!)
ip netns exec "$net" python3 "$here/speed_server.py" 0.0.0.0 443 \
  --tls "$work/srv.pem" "$work/srv.key" --upload "$upload" &
pids+=($!)
for _ in $(seq 50); do
  ip netns exec "$home" curl -s -o /dev/null https://speed.cloudflare.com/__down?bytes=1 &&
    ip netns exec "$home" dig +short +tries=1 +time=1 @10.77.0.1 ready. >/dev/null 2>&1 &&
    break
  sleep 0.1
done

echo "line: ${down} Mbit/s down, ${up} Mbit/s up (tbf); $rounds full runs; upload service: $upload"
if [ -n "${HUNG_RESOLVECTL:-}" ]; then
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nexec sleep 100000\n' > "$work/bin/resolvectl"
  chmod +x "$work/bin/resolvectl"
  echo "resolvectl hangs; each run has a ${HUNG_RESOLVECTL} s deadline"
  ip netns exec "$home" env PATH="$work/bin:$PATH" "$run" "$rounds" "$HUNG_RESOLVECTL" |
    tee "$work/out"
else
  ip netns exec "$home" "$run" "$rounds" | tee "$work/out"
fi

python3 - "$work/out" "${holds[10.77.0.1]}" "${holds[1.1.1.1]}" "${holds[8.8.8.8]}" \
  "${holds[9.9.9.9]}" "${holds[208.67.222.222]}" "${holds[94.140.14.14]}" <<'PY'
import collections, statistics, sys
configured = dict(zip(["Current", "Cloudflare", "Google", "Quad9", "OpenDNS", "AdGuard"],
                      sys.argv[2:]))
idle, runs = {}, collections.defaultdict(list)
speeds, errors, best, elapsed = [], [], [], []
for line in open(sys.argv[1]):
    phase, kind, *rest = line.split()
    if kind in ("dns", "connect"):
        key = (kind, rest[0])
        if phase == "idle":
            idle[key] = float(rest[1])
        else:
            runs[key].append(float(rest[1]))
    elif kind == "speed":
        speeds.append((int(rest[0]), int(rest[1])))
    elif kind == "error":
        errors.append(" ".join(rest))
    elif kind in ("best", "suggestion") and phase != "idle":
        best.append(f"{phase} {kind}: {' '.join(rest)}")
    elif kind == "elapsed":
        elapsed.append(float(rest[0]))

def row(key, conf):
    v = runs.get(key, [])
    med = statistics.median(v) if v else float("nan")
    each = " ".join(f"{x:.1f}" for x in v)
    print(f"  {key[1]:20s} {conf:>10s} {idle.get(key, float('nan')):10.2f} {med:10.2f}   [{each}]")

print("\nDNS median per set (ms):")
print(f"  {'set':20s} {'configured':>10s} {'idle':>10s} {'full run':>10s}   [each run]")
for name, conf in configured.items():
    row(("dns", name), conf)
print("\nTCP connect median per endpoint (ms), endpoints near (no added delay):")
print(f"  {'endpoint':20s} {'configured':>10s} {'idle':>10s} {'full run':>10s}   [each run]")
for key in sorted(k for k in runs if k[0] == "connect"):
    row(key, "~0")
if speeds:
    print(f"\ndownload B/s median {statistics.median(s[0] for s in speeds):,.0f}; "
          f"upload B/s median {statistics.median(s[1] for s in speeds):,.0f}")
if elapsed:
    print("run lengths (s): " + " ".join(f"{x:.1f}" for x in elapsed))
print(f"errors over all runs: {len(errors)}" + "".join(f"\n  {e}" for e in errors))
if best:
    print("DNS card:" + "".join(f"\n  {b}" for b in best))
PY
