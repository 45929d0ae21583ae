#!/usr/bin/env bash
# Accuracy of the throughput legs over a shaped link. Two namespaces joined by a veth pair, each
# side's egress shaped with tbf to RATE; a local speed-test server (speed_server.py) in one, and in
# the other, in turn: the program's legs (network_speed_legs) and curl, both moving 25 MiB each
# way. Prints every round and the medians beside the shaped rate and the TCP goodput it allows.
#
#   bench/network/speed_accuracy.sh BUILD_DIR [RATE_MBIT=100] [ROUNDS=5] [MTU=1500]
#
# Needs root and iproute2; sends nothing outside the two namespaces it creates.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [RATE_MBIT] [ROUNDS] [MTU]}
rate=${2:-100}
rounds=${3:-5}
mtu=${4:-1500}
here=$(cd "$(dirname "$0")" && pwd)
legs="$build/bench/network/network_speed_legs"
[ -x "$legs" ] || { echo "missing $legs (build the default preset first)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root" >&2; exit 77; }

tag="$$-${RANDOM}"
cli="pl-spc-$tag"
srv="pl-sps-$tag"
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  ip netns del "$cli" 2>/dev/null || true
  ip netns del "$srv" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$cli"
ip netns add "$srv"
ip link add veth-c netns "$cli" mtu "$mtu" type veth peer name veth-s netns "$srv" mtu "$mtu"
ip -n "$cli" addr add 10.88.0.2/24 dev veth-c
ip -n "$srv" addr add 10.88.0.1/24 dev veth-s
for ns in "$cli" "$srv"; do
  ip -n "$ns" link set lo up
done
ip -n "$cli" link set veth-c up
ip -n "$srv" link set veth-s up
# Burst of a few full frames, so the shaper allows no more than RATE over any short span.
burst=$(( mtu * 8 > 16000 ? mtu * 8 : 16000 ))
ip netns exec "$cli" tc qdisc add dev veth-c root tbf rate "${rate}mbit" burst "$burst" latency 50ms
ip netns exec "$srv" tc qdisc add dev veth-s root tbf rate "${rate}mbit" burst "$burst" latency 50ms

ip netns exec "$srv" python3 "$here/speed_server.py" 10.88.0.1 8080 &
server_pid=$!
for _ in $(seq 50); do
  ip netns exec "$cli" curl -s -o /dev/null http://10.88.0.1:8080/__down?bytes=1 && break
  sleep 0.1
done

base=http://10.88.0.1:8080
bytes=26214400
head -c "$bytes" /dev/urandom > "$work/payload"
echo "round pelloran_down curl_down pelloran_up curl_up (bytes/s)"
for i in $(seq "$rounds"); do
  legs_out=$(ip netns exec "$cli" "$legs" "$base")
  pd=$(awk '/^download_bps/ {print $2}' <<<"$legs_out")
  pu=$(awk '/^upload_bps/ {print $2}' <<<"$legs_out")
  cd_=$(ip netns exec "$cli" curl -s -o /dev/null -w '%{speed_download}' \
        -A Kestova/network-speedtest "$base/__down?bytes=$bytes")
  cu=$(ip netns exec "$cli" curl -s -o /dev/null -w '%{speed_upload}' \
       -A Kestova/network-speedtest -H 'Content-Type: application/octet-stream' \
       --data-binary @"$work/payload" "$base/__up")
  echo "$i $pd ${cd_%.*} $pu ${cu%.*}" | tee -a "$work/rounds"
done

python3 - "$work/rounds" "$rate" "$mtu" <<'PY'
import statistics, sys
rows = [list(map(float, l.split()[1:])) for l in open(sys.argv[1])]
rate = float(sys.argv[2]) * 1e6 / 8
mtu = int(sys.argv[3])
# TCP payload per frame: MTU - IP(20) - TCP(20) - timestamps(12); tbf counts the Ethernet header.
goodput = rate * (mtu - 52) / (mtu + 14)
med = [statistics.median(c) for c in zip(*rows)]
names = ["pelloran download", "curl download", "pelloran upload", "curl upload"]
print(f"shaped rate {rate:,.0f} B/s; TCP goodput ceiling at MTU {mtu}: {goodput:,.0f} B/s")
for n, m in zip(names, med):
    print(f"{n:18s} median {m:13,.0f} B/s  = {m / rate * 100:6.2f} % of shaped, "
          f"{m / goodput * 100:6.2f} % of goodput")
for leg, (p, c) in {"download": (med[0], med[1]), "upload": (med[2], med[3])}.items():
    print(f"{leg}: pelloran vs curl {(p - c) / c * 100:+.2f} %")
PY
