#!/usr/bin/env bash
# Runs the real program under Xvfb, opens the Internet tab and runs a test. Nothing can leave the
# sandbox, so every check fails at once and the run ends within seconds: the button goes grey
# with the progress bar sweeping beside it, then the bar hides and the button is ready again.
# The click that starts the run comes as a user's might: the pointer rests on the button, leaves
# the window and comes back to the same pixel (the window is smaller than the screen, so there
# is an outside), then the button is pressed and released there without any motion.
#   internet_tab.sh <pelloran binary> <xwin_tool helper> <screenshot.png>
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require xwininfo import
xvfb_start
program_start "$bin"
title="Pelloran by Kestova"

# Window coordinates: the tab's title in the bar, a point of the button off its label, and a
# point of the progress bar's track left of the button.
tab="150 100" button="678 206" track="278 206"
primary="#E5A23A" hover="#B18540" disabled="#323E58" trackFill="#121A2A" background="#0B1320"
at() {  # at <point> <colour> <timeout ms>
  "$xwin" wait-pixel "$title" $1 "$2" "$3" >/dev/null
}

wid=$("$xwin" wait-pixel "$title" 7 9 "#172033" 30000) || fail "the header never showed"
"$xwin" click "$wid" $tab || fail "could not click"
at "$button" "$primary" 5000 || fail "the Run test button never showed: $(cat "$work/out.log")"
at "$track" "$background" 100 || fail "the progress bar shows before any run"
import -window root "${shot%.png}_start.png" || fail "screenshot failed"

pointer() {  # pointer <x> <y> <inside|outside>: moves the real pointer, relative to the window
  [ "$("$xwin" warp "$wid" "$1" "$2")" = "$3" ] || fail "could not move the pointer $3 the window"
}
pointer 715 213 inside
at "$button" "$hover" 5000 || fail "Run test shows no hover under the pointer"
pointer -60 -30 outside
at "$button" "$primary" 5000 || fail "Run test kept its hover after the pointer left the window"
# The window system sends no motion for a return to the pixel the pointer left from.
pointer 715 213 inside
"$xwin" click-here "$wid" || fail "could not click"
at "$button" "$disabled" 5000 || fail "the click after the pointer came back did not start a run"
at "$track" "$trackFill" 5000 || fail "the progress bar did not show during the run"
# No route out: the run ends as soon as its checks have failed.
at "$track" "$background" 60000 || fail "the run never finished"
# Nothing was measured: the status says so, and what to check.
import -window root "${shot%.png}_done.png" || fail "screenshot failed"
# Still resting on the button; out and back to the same pixel, it lights up again.
at "$button" "$hover" 5000 || fail "Run again shows no hover under the pointer"
pointer -60 -30 outside
at "$button" "$primary" 5000 || fail "Run again kept its hover after the pointer left the window"
pointer 715 213 inside
at "$button" "$hover" 5000 || fail "Run again shows no hover after the pointer came back"

# Wheel down to the DNS card for the picture, and back (which also takes the pointer off the
# button, so it shows its plain colour).
"$xwin" scroll "$wid" 400 500 10
sleep 0.5
import -window root "$shot" || fail "screenshot failed"
"$xwin" scroll "$wid" 400 500 -10
at "$button" "$primary" 5000 || fail "the button is not ready for another run"
program_close "$xwin" "$wid"
checked=$(partial_frames_checked) || exit 1
echo "PASS: a test ran to its end ($checked frames drawn in part, each checked); screenshots: ${shot%.png}_start.png ${shot%.png}_done.png $shot"
