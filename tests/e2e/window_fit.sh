#!/usr/bin/env bash
# Opens the real program under Xvfb on a screen of the given size, at the content scale a desktop
# sets with Xft.dpi (96 is scale 1), and checks that the window opens whole on the screen, frame
# included, as large as fits up to its requested size and centred; that its minimum size (the
# WM_NORMAL_HINTS the window system reads) is the one that keeps each tab's first card in view;
# then shrinks it to that minimum and takes a picture of each tab.
#   window_fit.sh <pelloran binary> <xwin_tool helper> <screenshot prefix> <WIDTHxHEIGHT> [dpi]
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3 screen=$4 dpi=${5:-96}
requested="780 660" minimum=420

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require xwininfo xprop import
xvfb_start "$screen"
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi" ||
  fail "could not set Xft.dpi"
program_start "$bin"
title="Pelloran by Kestova"
px() { echo $(( ($1 * dpi + 48) / 96 )); }  # device-independent units to pixels, rounded

for _ in $(seq 600); do
  xwininfo -name "$title" 2>/dev/null | grep -q 'IsViewable' && break
  kill -0 "$ppid" 2>/dev/null || fail "the program ended early: $(cat "$work/out.log")"
  sleep 0.05
done
read -r x y w h left right top bottom < <("$xwin" geometry "$title")
[ -n "${bottom:-}" ] || fail "could not read the window's geometry"
sw=${screen%x*} sh=${screen#*x}
placed="${w}x$h at $x,$y (frame $left $right $top $bottom) on $screen"
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] && [ $((x + w + right)) -le "$sw" ] &&
  [ $((y + h + bottom)) -le "$sh" ] || fail "the window is not wholly on screen: $placed"
set -- $requested
roomW=$((sw - left - right)) roomH=$((sh - top - bottom))
wantW=$(px "$1") wantH=$(px "$2")
[ "$wantW" -le "$roomW" ] || wantW=$roomW
[ "$wantH" -le "$roomH" ] || wantH=$roomH
[ "$w" = "$wantW" ] && [ "$h" = "$wantH" ] || fail "the window is not ${wantW}x$wantH: $placed"
[ $((x - left)) = $(((roomW - w) / 2)) ] && [ $((y - top)) = $(((roomH - h) / 2)) ] ||
  fail "the window is not centred: $placed"

wid=$("$xwin" wait-pixel "$title" "$(px 12)" "$(px 14)" "#172033" 30000) ||
  fail "the header never showed: $(cat "$work/out.log")"
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
read -r minW minH < <(echo "$hints" | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
[ -n "${minH:-}" ] || fail "no minimum size in $hints"
wantMin=$(( (minimum * dpi + 95) / 96 ))
[ "$wantMin" -le "$roomH" ] || wantMin=$roomH
[ "$minH" = "$wantMin" ] || fail "minimum height $minH, expected $wantMin"
[ "$minW" -le "$w" ] || fail "minimum width $minW is wider than the opening window"

# At the minimum: a picture of each tab once its title is underlined as selected.
"$xwin" resize "$wid" "$minW" "$minH" || fail "could not resize"
i=0
for tabX in 40 150 263; do
  "$xwin" click "$wid" "$(px "$tabX")" "$(px 100)" || fail "could not click"
  "$xwin" wait-pixel "$title" "$(px "$tabX")" "$(px 114)" "#E5A23A" 5000 >/dev/null ||
    fail "tab $i did not show"
  read -r _ _ cw ch _ < <("$xwin" geometry "$title")
  [ "${cw}x$ch" = "${minW}x$minH" ] || fail "the window is ${cw}x$ch, not at its minimum"
  sleep 0.3
  import -window "$wid" "${shot}_tab$i.png" || fail "screenshot failed"
  i=$((i + 1))
done
kill -0 "$ppid" 2>/dev/null || fail "the program ended: $(cat "$work/out.log")"
echo "PASS: $placed, minimum ${minW}x$minH; pictures ${shot}_tab{0,1,2}.png"
