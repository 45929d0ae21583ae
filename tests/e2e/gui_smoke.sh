#!/usr/bin/env bash
# Runs the real program under Xvfb and checks the window: title, class, size, a screenshot of
# the header gradient, a click on a tab, and a clean exit (status 0) when the window is closed.
#   gui_smoke.sh <pelloran binary> <xwin_tool helper> <screenshot.png>
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require xwininfo xprop import convert
xvfb_start
program_start "$bin"
title="Pelloran by Kestova"
for _ in $(seq 600); do
  xwininfo -name "$title" 2>/dev/null | grep -q 'IsViewable' && break
  kill -0 "$ppid" 2>/dev/null || fail "the program ended early: $(cat "$work/out.log")"
  sleep 0.05
done
info=$(xwininfo -name "$title" 2>/dev/null) || fail "no window titled '$title'"
echo "$info" | grep -q 'IsViewable' || fail "the window is not shown: $(tail -n 20 "$work/out.log")"
wid=$(echo "$info" | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
width=$(echo "$info" | awk '/Width:/ {print $2}')
height=$(echo "$info" | awk '/Height:/ {print $2}')
left=$(echo "$info" | awk '/Absolute upper-left X:/ {print $4}')
top=$(echo "$info" | awk '/Absolute upper-left Y:/ {print $4}')
[ "$width" = 780 ] && [ "$height" = 660 ] || fail "window is ${width}x${height}, not 780x660"
[ "$left" = 122 ] && [ "$top" = 54 ] || fail "window at $left,$top is not centred on 1024x768"
xprop -id "$wid" _NET_WM_NAME | grep -qF "= \"$title\"" || fail "title: $(xprop -id "$wid" _NET_WM_NAME)"
xprop -id "$wid" WM_CLASS | grep -qF '"io.kestova.pelloran"' || fail "class: $(xprop -id "$wid" WM_CLASS)"

# The picture only once the first frame is on screen (the header's left end has its colour).
"$xwin" wait-pixel "$title" 7 9 "#172033" 30000 >/dev/null || fail "the header never showed"
import -window root "$shot" || fail "screenshot failed"
echo "screenshot: $shot"

# The header gradient, 3 px below its top edge: #172033 at its left end, #0B1320 at its right.
pixel() { convert "$shot" -crop "1x1+$(($1))+$(($2))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
near() {  # near #RRGGBB #RRGGBB: every channel within 3
  local a=$1 b=$2 i
  for i in 1 3 5; do
    local d=$(( 16#${a:$i:2} - 16#${b:$i:2} ))
    [ ${d#-} -le 3 ] || return 1
  done
}
leftEnd=$(pixel "left + 7" "top + 9")
rightEnd=$(pixel "left + 772" "top + 9")
near "$leftEnd" "#172033" || fail "header left end is $leftEnd, expected #172033"
near "$rightEnd" "#0B1320" || fail "header right end is $rightEnd, expected #0B1320"
# Between the header and the tab bar the window background shows.
near "$(pixel "left + 400" "top + 76")" "#0B1320" || fail "background is not #0B1320"

# A click on the third tab's title selects it: its underline turns "primary" (#E5A23A).
"$xwin" wait-pixel "$title" 263 114 "#E5A23A" 200 >/dev/null && fail "'My Network' is selected already"
"$xwin" click "$wid" 263 100 || fail "could not click"
"$xwin" wait-pixel "$title" 263 114 "#E5A23A" 5000 >/dev/null ||
  fail "a click on 'My Network' did not select it"

program_close "$xwin" "$wid"
echo "PASS: window ${width}x${height} '$title', header $leftEnd -> $rightEnd, exit 0"
