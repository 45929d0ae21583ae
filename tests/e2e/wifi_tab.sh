#!/usr/bin/env bash
# Runs the real program under Xvfb and watches the Wi-Fi tab's history strip fill from the
# right, one bar per sample (no Wi-Fi in the sandbox: every bar is the "poor" orange).
#   wifi_tab.sh <pelloran binary> <xwin_tool helper> <screenshot.png>
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require xwininfo import
xvfb_start
program_start "$bin"
title="Pelloran by Kestova"

# Bar i of the strip is 14 wide at x = 40 + 20 i inside the window, y 283 to 338.
poor="#EA580C" empty="#253048"
bar() { echo $((40 + 20 * $1 + 7)) 310; }
waitBar() {  # waitBar <bar> <colour> <timeout ms>
  "$xwin" wait-pixel "$title" $(bar "$1") "$2" "$3" >/dev/null
}

waitBar 0 "$empty" 30000 || fail "the strip never showed: $(cat "$work/out.log")"
# The first sample lands in the rightmost bar, each later one left of the one before: every
# state the strip shows is a run of filled bars ending at the right, one longer than the state
# before, whatever the time between the samples. (A slow start may show the first state with
# more than one bar: samples are taken before the window is up.)
states=$("$xwin" watch-row "$title" 310 47 20 30 "$poor" 3 30000)
runs=$(echo "$states" | awk '/^\.*#+$/ {print length($0) - index($0, "#") + 1; next} {print "x"}' | tr '\n' ' ')
set -- $runs
[ $# = 3 ] && [ "$1" != x ] && [ "$2" = $(($1 + 1)) ] && [ "$3" = $(($1 + 2)) ] ||
  fail "the strip did not fill one bar per sample from the right; it showed:
$states"
import -window root "$shot" || fail "screenshot failed"
kill -0 "$ppid" 2>/dev/null || fail "the program ended: $(cat "$work/out.log")"
echo "PASS: the strip fills from the right; screenshot: $shot"
