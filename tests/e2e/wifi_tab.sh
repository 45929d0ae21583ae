#!/usr/bin/env bash
# Runs the real program under Xvfb and watches the Wi-Fi tab's history strip fill from the
# right, one bar per sample (no Wi-Fi in the sandbox: every bar is the "poor" orange).
#   wifi_tab.sh <pelloran binary> <xwin_tool helper> <screenshot.png>
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xwininfo import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
done
[ -x "$bin" ] || fail "no program at $bin"
if ip -o link 2>/dev/null | grep -v ': lo:' | grep -q .; then
  fail "not in a sealed network namespace: the program may only run where nothing can leave"
fi

work=$(mktemp -d)
xpid= ppid=
cleanup() {
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"
export DISPLAY=":$(head -n 1 "$work/display")"

"$bin" >"$work/out.log" 2>&1 &
ppid=$!
title="Pelloran by Kestova"

# Bar i of the strip is 14 wide at x = 40 + 20 i inside the window, y 283 to 338.
poor="#EA580C" empty="#253048"
bar() { echo $((40 + 20 * $1 + 7)) 310; }
waitBar() {  # waitBar <bar> <colour> <timeout ms>
  "$xwin" wait-pixel "$title" $(bar "$1") "$2" "$3" >/dev/null
}

waitBar 0 "$empty" 10000 || fail "the strip never showed: $(cat "$work/out.log")"
# The first sample lands in the rightmost bar, the next one left of it a period later.
waitBar 29 "$poor" 10000 || fail "the first sample never reached the rightmost bar"
waitBar 28 "$empty" 100 || fail "the first sample filled more than one bar"
waitBar 28 "$poor" 6000 || fail "the second sample never arrived"
waitBar 27 "$poor" 6000 || fail "the third sample never arrived"
waitBar 0 "$empty" 100 || fail "the leftmost bar filled too early"
import -window root "$shot" || fail "screenshot failed"
kill -0 "$ppid" 2>/dev/null || fail "the program ended: $(cat "$work/out.log")"
echo "PASS: the strip fills from the right; screenshot: $shot"
