#!/usr/bin/env bash
# A real device scan (lanscan_scan_run) against a large neighbour table in a sealed namespace:
# N permanent neighbours on 10.80.0.0/16, a resolver (ptr_stub.py) that names six of them at
# once, spread over the table, and never answers for the others. Prints the scan's length (and
# its host-name step's) and which of the six got their names.
#
#   bench/lanscan/hostnames_sealed.sh BUILD_DIR [N=1000] [ROUNDS=3]
#
# Needs root, iproute2 and python3; nothing leaves the namespace, which has no route out.
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [N] [ROUNDS]}
n=${2:-1000}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/neighbours.sh"
run="$build/bench/lanscan/lanscan_scan_run"
[ -x "$run" ] || { echo "missing $run" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root" >&2; exit 77; }

ns="pl-hn-$$-${RANDOM}"
work=$(mktemp -d)
stub=""
cleanup() {
  [ -n "$stub" ] && kill "$stub" 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "/etc/netns/$ns" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" addr add 10.80.255.53/32 dev lo

add_neighbours "$ns" "$n" "$work"

prompt=()
for p in 0 $((n / 4)) $((n / 2)) $((3 * n / 4)) $((n * 93 / 100)) $((n - 1)); do
  prompt+=("$(addr "$p")=dev$p.lan.")
done
mkdir -p "/etc/netns/$ns"
printf '127.0.0.1 localhost\n' > "/etc/netns/$ns/hosts"
printf 'nameserver 10.80.255.53\n' > "/etc/netns/$ns/resolv.conf"
ip netns exec "$ns" python3 "$here/ptr_stub.py" 10.80.255.53 "${prompt[@]}" &
stub=$!
first=${prompt[0]%%=*}
for _ in $(seq 100); do
  ip netns exec "$ns" dig +short +tries=1 +time=1 @10.80.255.53 -x "$first" 2>/dev/null |
    grep -q . && break
  sleep 0.1
done

echo "$n neighbours, six named at once (${prompt[*]}), the rest never answered"
for ((r = 1; r <= rounds; r++)); do
  ip netns exec "$ns" /usr/bin/time -o "$work/cpu" -f 'cpu %U s user %S s sys' "$run" > "$work/out"
  named=$(grep -c '^named ' "$work/out" || true)
  echo "run $r: $(grep '^elapsed' "$work/out") s ($(grep '^hostnames' "$work/out") s)," \
    "$(grep '^devices' "$work/out") devices," \
    "$(grep '^threads' "$work/out" || echo 'threads ?'), $(grep '^cpu' "$work/cpu" || true)," \
    "named $named of 6: $(grep '^named' "$work/out" | awk '{print $3}' | tr '\n' ' ')"
  sleep 11  # let the previous run's silent questions time out on the stub's side too
done
