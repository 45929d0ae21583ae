#!/usr/bin/env bash
# Runs the real program under Xvfb on the small LAN of scripts/lan-topology and checks the
# My Network tab: one row per host that answered (the own machine is not in the ARP table), and
# "Scan again" disables itself while it scans, keeps the rows, and comes back with them.
#   devices_tab.sh <pelloran binary> <xwin_tool helper> <screenshot.png>
# Must run inside scripts/lan-topology (its namespaces have no route out).
# Exits 77 (skipped) where a tool is missing, Xvfb cannot start, or outside the LAN.
set -uo pipefail
bin=$1 xwin=$2 shot=$3

. "$(dirname "$0")/xvfb_session.sh"
lan_require xwininfo import ping

# Fill the ARP table the scan reads: one ping to each host.
hosts=0
for h in $PELLORAN_LAN_HOSTS; do
  ping -c 1 -W 2 "${h%%=*}" >/dev/null || fail "host ${h%%=*} does not answer"
  hosts=$((hosts + 1))
done

xvfb_start
program_start "$bin"
title="Pelloran by Kestova"
wid=$("$xwin" wait-pixel "$title" 7 9 "#172033" 30000) ||
  fail "the window never showed: $(cat "$work/out.log")"
"$xwin" click "$wid" 263 100 || fail "could not click"
"$xwin" wait-pixel "$title" 263 114 "#E5A23A" 5000 >/dev/null || fail "'My Network' was not selected"

# Rows are 62 apart from y = 285; none of the LAN's hosts is guessed as anything, so each row's
# icon is the parcel, whose middle is this brown. Below the last row the card's surface shows.
parcel="#B38251" surface="#1F2A40"
rowIcon() { echo 62 $((285 + 62 * $1)); }
expectRows() {  # expectRows <timeout ms for the first>
  local i
  for ((i = 0; i < hosts; i++)); do
    "$xwin" wait-pixel "$title" $(rowIcon $i) "$parcel" "$([ $i = 0 ] && echo "$1" || echo 100)" \
      >/dev/null || fail "row $i is missing: $(tail -n 20 "$work/out.log")"
  done
  "$xwin" wait-pixel "$title" $(rowIcon "$hosts") "$surface" 100 >/dev/null ||
    fail "more than $hosts rows"
}
expectRows 10000

# The button: "disabledButton" while scanning, then back (and hovered, the pointer is on it).
button="703 196" fill="660 187"
"$xwin" click "$wid" $button || fail "could not click 'Scan again'"
"$xwin" wait-pixel "$title" $fill "#323E58" 2000 >/dev/null ||
  fail "'Scan again' was not disabled during the scan"
"$xwin" wait-pixel "$title" $(rowIcon 0) "$parcel" 100 >/dev/null ||
  fail "the rows went away during the rescan"
"$xwin" wait-pixel "$title" $fill "#293650" 10000 >/dev/null ||
  fail "'Scan again' did not come back after the scan: $(tail -n 40 "$work/out.log")"
expectRows 100

import -window root "$shot" || fail "screenshot failed"
program_close "$xwin" "$wid"
checked=$(partial_frames_checked) || exit 1
echo "PASS: ($checked frames drawn in part, each checked) $hosts rows, rescan keeps them and re-enables the button; screenshot: $shot"
