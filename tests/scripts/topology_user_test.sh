#!/usr/bin/env bash
# scripts/netns-topology and scripts/lan-topology build their networks for a normal user too, not
# only for root: run as root, this test drops to the nobody user first. Inside, the home namespace
# reaches its router or its LAN hosts and reads the hosts file laid over its /etc.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
# Only a kernel that gives a normal user no user namespaces excuses a skip.
"${as_user[@]}" unshare --user --map-root-user true 2> /dev/null ||
  { echo "no user namespaces for a normal user here: skipped"; exit 77; }

# expect <name> <script> <check>: the check, run in the script's home namespace, must pass.
expect() {
  local name=$1 script=$2 check=$3 rc=0
  "${as_user[@]}" "$root/scripts/$script" bash -c "$check" > "$work/$name.log" 2>&1 || rc=$?
  case $rc in
    0) ;;
    *) cat "$work/$name.log" >&2; fail "$name: exit $rc" ;;
  esac
}

mkdir "$work/etc"
printf '127.0.0.1\tlocalhost\n10.77.0.1\trouter.test\n' > "$work/etc/hosts"
chmod -R a+rX "$work/etc"
export PELLORAN_HOME_ETC=$work/etc
expect home-router netns-topology '
  [ "$(id -u)" -eq 0 ] || { echo "not root of a namespace"; exit 1; }
  ping -c 1 -W 5 "$PELLORAN_GATEWAY_IP" > /dev/null || { echo "no answer from the router"; exit 1; }
  ip netns exec "$PELLORAN_ROUTER_NS" ip -4 -o addr show dev veth-r | grep -q "$PELLORAN_GATEWAY_IP/24" ||
    { echo "the router namespace is not reachable by name"; exit 1; }
  [ "$(getent ahostsv4 router.test | awk "NR == 1 { print \$1 }")" = 10.77.0.1 ] || { echo "home etc not laid over /etc"; exit 1; }'
unset PELLORAN_HOME_ETC

expect lan lan-topology '
  for h in $PELLORAN_LAN_HOSTS; do
    ping -c 1 -W 5 "${h%%=*}" > /dev/null || { echo "no answer from ${h%%=*}"; exit 1; }
  done
  [ "$(getent ahostsv4 nas.local. | awk "NR == 1 { print \$1 }")" = 10.78.0.10 ] || { echo "no hosts file"; exit 1; }'
echo "topologies: built and reached as $("${as_user[@]}" id -un)"
