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
