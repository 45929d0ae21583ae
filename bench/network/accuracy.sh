#!/usr/bin/env bash
# Accuracy of the latency probe and the DNS timer, inside a sealed loopback-only namespace.
# Usage: bench/network/accuracy.sh [build dir, default build/default]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/default}/bench/network/network_accuracy
[ -x "$bin" ] || { echo "build first: cmake --build --preset default" >&2; exit 1; }
for delay in 10 30; do
  "$root/scripts/sandbox-run" "$bin" dns "$delay" 50
done
"$root/scripts/sandbox-run" "$bin" tcp 20
