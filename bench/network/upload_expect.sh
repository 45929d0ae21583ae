#!/usr/bin/env bash
# The upload leg against a server that never answers "Expect: 100-continue" and, beside it, one
# that does, on a sealed loopback. A client that sends the header and waits for the interim answer
# loses that wait inside the leg's timed window.
#
#   bench/network/upload_expect.sh BUILD_DIR [ROUNDS=5]
#
# Runs itself inside scripts/sandbox-run; nothing leaves the namespace.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
legs="$build/bench/network/network_speed_legs"
[ -x "$legs" ] || { echo "missing $legs (build the default preset first)" >&2; exit 2; }
if [ -z "${PELLORAN_UPLOAD_EXPECT_SEALED:-}" ]; then
  PELLORAN_UPLOAD_EXPECT_SEALED=1 exec "$here/../../scripts/sandbox-run" "$0" "$build" "$rounds"
fi

pids=()
rates=$(mktemp)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -f "$rates"' EXIT
python3 "$here/speed_server.py" 127.0.0.1 8081 --ignore-expect &
pids+=($!)
python3 "$here/speed_server.py" 127.0.0.1 8082 &
pids+=($!)
for port in 8081 8082; do
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/__down?bytes=1" && break
    sleep 0.1
  done
done

bytes=26214400
for server in "ignores-Expect 8081" "answers-Expect 8082"; do
  set -- $server
  : > "$rates"
  for _ in $(seq "$rounds"); do
    "$legs" "http://127.0.0.1:$2" | awk '/^upload_bps/ {print $2}' >> "$rates"
  done
  python3 - "$1" "$bytes" "$rates" <<'PY'
import statistics, sys
name, size = sys.argv[1], int(sys.argv[2])
bps = [int(l) for l in open(sys.argv[3]) if l.strip()]
times = [size / b * 1000 if b else float("inf") for b in bps]
print(f"server {name}: upload leg median {statistics.median(bps):,.0f} B/s, "
      f"median time {statistics.median(times):.0f} ms; each run (ms): "
      + " ".join(f"{t:.0f}" for t in times))
PY
done
