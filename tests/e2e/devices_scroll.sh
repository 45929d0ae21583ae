#!/usr/bin/env bash
# Runs the real program under Xvfb at a content scale (Xft.dpi) on the LAN of scripts/lan-topology
# with many more devices in its neighbour table, scrolls the My Network list down and up a step at
# a time, and has the program compare every frame it drew in part with the same frame drawn whole
# (TK_CHECK_PARTIAL_FRAMES): some must have been compared, none may differ.
#   devices_scroll.sh <pelloran binary> <xwin_tool helper> <screenshot.png> <dpi> [devices]
# Must run inside scripts/lan-topology (its namespaces have no route out).
# Exits 77 (skipped) where a tool is missing, Xvfb cannot start, or outside the LAN.
set -uo pipefail
bin=$1 xwin=$2 shot=$3 dpi=$4 devices=${5:-30}

. "$(dirname "$0")/xvfb_session.sh"
lan_require xprop import ping
[ -n "${TK_CHECK_PARTIAL_FRAMES:-}" ] || fail "TK_CHECK_PARTIAL_FRAMES is not set"

# The hosts that answer, and many that only the neighbour table knows (locally administered
# MACs: no vendor, every row the same parcel icon).
for h in $PELLORAN_LAN_HOSTS; do
  ping -c 1 -W 2 "${h%%=*}" >/dev/null || fail "host ${h%%=*} does not answer"
done
for i in $(seq "$devices"); do
  ip neigh replace "10.78.0.$((110 + i))" lladdr "$(printf '02:00:5e:00:00:%02x' "$i")" \
    dev br0 nud permanent || fail "could not add a neighbour"
done

xvfb_start 1920x1280
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi" ||
  fail "could not set Xft.dpi"
program_start "$bin"
title="Pelloran by Kestova"
px() { echo $(( ($1 * dpi + 48) / 96 )); }  # device-independent units to pixels, rounded

wid=$("$xwin" wait-pixel "$title" "$(px 7)" "$(px 9)" "#172033" 30000) ||
  fail "the window never showed: $(cat "$work/out.log")"
"$xwin" click "$wid" "$(px 263)" "$(px 100)" || fail "could not click"
"$xwin" wait-pixel "$title" "$(px 263)" "$(px 114)" "#E5A23A" 5000 >/dev/null ||
  fail "'My Network' was not selected"
# The list is full once the row below the fold is there: the last visible row's icon.
"$xwin" wait-pixel "$title" "$(px 62)" "$(px $((285 + 62 * 3)))" "#B38251" 15000 >/dev/null ||
  fail "the list did not fill: $(tail -n 20 "$work/out.log")"

# One wheel step at a time, each drawn before the next, down past the end and back up.
for steps in $(printf '1 %.0s' $(seq 15)) $(printf -- '-1 %.0s' $(seq 15)); do
  "$xwin" scroll "$wid" "$(px 400)" "$(px 450)" "$steps" || fail "could not scroll"
  sleep 0.1
done
import -window root "$shot" || fail "screenshot failed"
program_close "$xwin" "$wid"
checked=$(partial_frames_checked) || exit 1
grep '^partial frames:' "$work/out.log"
echo "PASS: at Xft.dpi $dpi, $checked frames drawn in part while scrolling $devices more devices, none differed; screenshot: $shot"
