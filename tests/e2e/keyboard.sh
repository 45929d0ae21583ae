#!/usr/bin/env bash
# Runs the real program under Xvfb and uses it from the keyboard alone: Ctrl+Tab to the Internet
# tab, Tab to the tab bar and on to "Run test" (a ring in the focus colour each time), Space runs
# the test (no ring while the button is disabled, the ring back on "Run again"), End and Home
# scroll the tab, Ctrl+Tab reaches "My Network". Then the window's size limit: the window system
# is told a minimum below the opening size, and a screenshot shows the window at exactly that
# size.
#   keyboard.sh <pelloran binary> <xwin_tool helper> <screenshot.png>
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb, xprop or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require xprop import
xvfb_start
program_start "$bin"
title="Pelloran by Kestova"

# Window coordinates: the underlines of "Internet speed" and "My Network", the top of the ring
# inside the selected "Internet speed" tab, the left and top sides of the ring around "Run test"
# (only the top one clears the wider "Running…"), a point of that button off its label, of the
# progress bar's track, and the scroll bar's track near its top and bottom ends.
internetLine="141 114" networkLine="263 114" tabRing="141 83"
buttonRing="670 214" buttonRingTop="715 193"
button="678 206" track="278 206" barTop="765 130" barBottom="765 605"
primary="#E5A23A" disabled="#323E58" trackFill="#121A2A" background="#0B1320" handle="#3C4A64"
at() {  # at <point> <colour> <timeout ms>
  "$xwin" wait-pixel "$title" $1 "$2" "$3" >/dev/null
}
keys() { "$xwin" key "$wid" "$1" || fail "could not type $1"; }
picture() { import -window root "${shot%.png}_$1.png" || fail "screenshot failed"; }

wid=$("$xwin" wait-pixel "$title" 7 9 "#172033" 10000) || fail "the header never showed"

keys ctrl+Tab
at "$internetLine" "$primary" 5000 || fail "Ctrl+Tab did not select the Internet tab"
at "$tabRing" "$background" 100 || fail "a focus ring shows before any Tab"
keys Tab
at "$tabRing" "$primary" 5000 || fail "Tab did not focus the tab bar"
picture tabbar
keys Tab
at "$buttonRing" "$primary" 5000 || fail "Tab did not focus Run test"
at "$tabRing" "$background" 100 || fail "the tab bar kept its ring"
picture focus

keys space
at "$button" "$disabled" 5000 || fail "Space did not start a run"
at "$buttonRingTop" "$background" 5000 || fail "the disabled Running… button kept the focus ring"
at "$track" "$trackFill" 5000 || fail "the progress bar did not show during the run"
picture running
# No route out: the run ends as soon as its checks have failed.
at "$track" "$background" 60000 || fail "the run never finished: $(cat "$work/out.log")"
at "$button" "$primary" 5000 || fail "the button is not ready again"
at "$buttonRingTop" "$primary" 5000 || fail "Run again did not get its focus ring back"

at "$barTop" "$handle" 100 || fail "the scroll bar's handle is not at the top"
keys End
at "$barBottom" "$handle" 5000 || fail "End did not scroll the tab to its end"
at "$barTop" "$background" 100 || fail "the handle did not leave the top"
keys Home
at "$barTop" "$handle" 5000 || fail "Home did not scroll back"
at "$button" "$primary" 5000 || fail "Run again is not back in sight"

keys ctrl+Tab
at "$networkLine" "$primary" 5000 || fail "Ctrl+Tab did not reach My Network"
picture mynetwork

hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
read -r minW minH < <(echo "$hints" | sed -n 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
[ -n "${minW:-}" ] || fail "no minimum size given to the window system: $hints"
[ "$minW" -lt 780 ] && [ "$minH" -lt 660 ] || fail "minimum ${minW}x$minH is not below 780x660"
[ "$minW" -ge 600 ] && [ "$minH" -ge 150 ] || fail "minimum ${minW}x$minH is smaller than the content"
keys ctrl+shift+Tab
at "$internetLine" "$primary" 5000 || fail "Ctrl+Shift+Tab did not go back to the Internet tab"
"$xwin" resize "$wid" "$minW" "$minH"
sleep 0.5  # the frame at the new size
picture minimum
program_close "$xwin" "$wid"
checked=$(partial_frames_checked) || exit 1
echo "PASS: used from the keyboard ($checked frames drawn in part, each checked); minimum ${minW}x$minH; screenshots: ${shot%.png}_*.png"
