#!/usr/bin/env bash
# Runs the program's window with a made-up Wi-Fi capture (tests/e2e/wifi_states.cpp) under Xvfb
# at a content scale (Xft.dpi; 96 is scale 1) and checks what the Wi-Fi tab shows:
#   unread-signal: no banner; the strip's bars are green (rated by the router alone)
#   refused:       the permission banner's stripe above the meter, the bars the "poor" orange,
#                  and "Open Location Settings" asks for the location settings page
# Pictures: <screenshot.png> at the top of the tab, <screenshot>_details.png scrolled to its end.
#   wifi_states.sh <wifi_states binary> <xwin_tool helper> <screenshot.png> <state> <dpi>
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3 state=$4 dpi=$5

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require xwininfo xprop import convert
xvfb_start
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi" ||
  fail "could not set Xft.dpi"
[ -x "$bin" ] || fail "no program at $bin"
"$bin" "$state" >"$work/out.log" 2>&1 &
ppid=$!
title="Pelloran by Kestova"
px() { echo $(( ($1 * dpi + 48) / 96 )); }  # device-independent units to pixels, rounded
success="#46C391" poor="#EA580C" warning="#D9AF32"

wid=$("$xwin" wait-pixel "$title" "$(px 12)" "$(px 14)" "#172033" 30000) ||
  fail "the header never showed: $(cat "$work/out.log")"
read -r x y w h _ < <("$xwin" geometry "$title")
# How many pixels of the window show exactly this colour.
count() {
  convert "$work/now.png" -crop "${w}x$h+$x+$y" +repage -fill black +opaque "$1" \
    -fill white -opaque "$1" -format '%[fx:round(mean*w*h)]' info:
}
bar=$(( $(px 14) * $(px 56) ))  # one strip bar, at least
for _ in $(seq 100); do
  import -window root "$work/now.png" || fail "screenshot failed"
  case $state in
    unread-signal) [ "$(count "$success")" -ge "$bar" ] && break ;;
    refused) [ "$(count "$poor")" -ge "$bar" ] && break ;;
  esac
  sleep 0.1
done
cp "$work/now.png" "$shot"
stripe=$(count "$warning")
case $state in
  unread-signal)
    [ "$(count "$success")" -ge "$bar" ] || fail "no green bar in the strip"
    [ "$stripe" -lt "$(px 100)" ] || fail "a warning-coloured stripe shows ($stripe pixels)"
    ;;
  refused)
    [ "$(count "$poor")" -ge "$bar" ] || fail "no orange bar in the strip"
    [ "$(count "$success")" = 0 ] || fail "green shows in the strip"
    # The banner's stripe, 4 wide and as tall as the banner (over 100).
    [ "$stripe" -ge $(( $(px 4) * $(px 100) )) ] || fail "no banner stripe ($stripe pixels)"
    # "Open Location Settings", the banner's one button, left in its last row.
    "$xwin" click "$wid" "$(px 133)" "$(px 301)" || fail "could not click"
    for _ in $(seq 50); do grep -q '^opened ' "$work/out.log" && break; sleep 0.1; done
    grep -qx 'opened ms-settings:privacy-location' "$work/out.log" ||
      fail "the button did not ask for the location settings: $(cat "$work/out.log")"
    ;;
esac
# The details form, at the end of the tab.
"$xwin" scroll "$wid" "$(px 400)" "$(px 400)" 20 || fail "could not scroll"
sleep 0.5
import -window root "${shot%.png}_details.png" || fail "screenshot failed"
kill -0 "$ppid" 2>/dev/null || fail "the program ended: $(cat "$work/out.log")"
echo "PASS: $state at Xft.dpi $dpi; screenshots $shot, ${shot%.png}_details.png"
