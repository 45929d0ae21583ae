#!/usr/bin/env bash
# A gateway probe whose `ping` prints without end, and a `resolvectl` that does the same, each
# under the budget its caller gives it (3 s for the probe; 5 s for the resolver command). Prints
# the elapsed time against that budget and the peak resident set, once per given program (e.g. a
# build before and after a change, side by side). Runs in a sealed namespace (scripts/sandbox-run)
# given a veth pair and a default route through it, with stand-ins for the two commands first on PATH.
#
#   bench/wifi/endless_output.sh BENCH_PROGRAM...   (build/default/bench/wifi/wifi_endless_output)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 BENCH_PROGRAM..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
if [ "${PELLORAN_ENDLESS_INSIDE:-}" != 1 ]; then
  exec env PELLORAN_ENDLESS_INSIDE=1 "$here/../../scripts/sandbox-run" "$0" "$@"
fi

# --- inside the namespace ---
ip link add pl-eo0 type veth peer name pl-eo1
ip addr add 10.77.0.2/24 dev pl-eo0
ip link set pl-eo0 up
ip link set pl-eo1 up
ip route add default via 10.77.0.1
standins=$(mktemp -d)
trap 'rm -rf "$standins"' EXIT
printf '#!/bin/sh\nexec yes "64 bytes from 10.77.0.1: icmp_seq=1 ttl=64 time=0.045 ms"\n' \
  > "$standins/ping"
printf '#!/bin/sh\nexec yes "Link 2 (eth0): 10.77.0.1"\n' > "$standins/resolvectl"
chmod +x "$standins/ping" "$standins/resolvectl"
export PATH="$standins:$PATH"

for program in "$@"; do
  echo "$program"
  "$program" probe
  "$program" command 5 resolvectl dns
done
