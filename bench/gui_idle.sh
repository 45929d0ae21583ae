#!/usr/bin/env bash
# Start-up and idle cost of the window, under Xvfb inside a sealed network namespace:
# time from process start to the first frame on screen (the header's colour read back from the
# window), CPU time used while the window sits idle for 10 s, peak resident memory.
#   bench/gui_idle.sh [build/default]     (run as root, or with user namespaces)
# Needs the build's pelloran and tests/e2e/xwin_tool.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/default}")
bin=$build/src/app/pelloran
xwin=$build/tests/e2e/xwin_tool
if [ "${PELLORAN_BENCH_INSIDE:-}" != 1 ]; then
  exec env PELLORAN_BENCH_INSIDE=1 scripts/sandbox-run "$0" "$build"
fi
for tool in Xvfb "$xwin"; do command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }; done

work=$(mktemp -d)
xpid= ppid=
trap '[ -n "$ppid" ] && kill $ppid 2>/dev/null; [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"

start=$(date +%s%N)
"$bin" >/dev/null 2>&1 &
ppid=$!
"$xwin" wait-pixel "Pelloran by Kestova" 7 9 "#172033" 20000 >/dev/null
first=$(date +%s%N)

ticks() { awk '{print $14 + $15}' "/proc/$ppid/stat"; }
hz=$(getconf CLK_TCK)
sleep 1  # past start-up
t0=$(ticks)
sleep 10
t1=$(ticks)
peak=$(awk '/VmHWM/ {print $2}' "/proc/$ppid/status")
# Under Xvfb, OpenGL is Mesa's software renderer; its libraries (LLVM for the shader JIT, the
# dri driver) are mapped into the process and count in its RSS, though no GPU driver would.
mesa=$(awk '/^[0-9a-f]+-/ {name=$6} /^Rss:/ && (name ~ /libLLVM|_dri\.so/) {sum+=$2} END {print sum+0}' \
  "/proc/$ppid/smaps")

echo "time to first frame: $(( (first - start) / 1000000 )) ms"
awk -v t=$((t1 - t0)) -v hz="$hz" 'BEGIN { printf "idle CPU over 10 s: %.2f s = %.2f %% of one core\n", t / hz, 100 * t / hz / 10 }'
echo "peak RSS: $((peak / 1024)) MB ($peak kB), of which Mesa's software renderer libraries: $((mesa / 1024)) MB"
echo "binary: $(stat -c %s "$bin") bytes ($bin)"
