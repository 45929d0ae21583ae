# Sourced by the sealed scan scripts: a LAN of N permanent neighbours in a namespace.
#
#   add_neighbours NS N WORKDIR   lan0 (10.80.0.2/16, its veth peer lan1 up) and N neighbours on it
#   addr I                        the address of neighbour I (10.80.0.17 onwards, none ending in .255)

addr() { echo "10.80.$(( ($1 + 16) / 250 )).$(( ($1 + 16) % 250 + 1 ))"; }

add_neighbours() {
  local ns=$1 n=$2 work=$3 i
  ip -n "$ns" link add lan0 type veth peer name lan1
  ip -n "$ns" addr add 10.80.0.2/16 dev lan0
  ip -n "$ns" link set lan0 up
  ip -n "$ns" link set lan1 up
  for ((i = 0; i < n; i++)); do
    printf 'neigh add %s lladdr 02:00:00:00:%02x:%02x dev lan0 nud permanent\n' \
      "$(addr "$i")" $(( i >> 8 )) $(( i & 255 ))
  done > "$work/neigh"
  ip -n "$ns" -batch "$work/neigh"
}
