#!/usr/bin/env bash
# Runs the real program under Xvfb at a content scale (Xft.dpi, 96 is scale 1) on the small LAN
# of scripts/lan-topology and checks the My Network tab: this machine's own row first (it is
# never in the ARP table; tinted, with its chip), then one row per host that answered, the
# gateway's host marked as the router and no other (with --gateway the gateway is .9 and a host
# stands at .254); and "Scan again" disables itself while it scans, keeps the rows, and comes back
# with them.
#   devices_tab.sh <pelloran binary> <xwin_tool helper> <screenshot.png> [dpi]
# Must run inside scripts/lan-topology (its namespaces have no route out).
# Exits 77 (skipped) where a tool is missing, Xvfb cannot start, or outside the LAN.
set -uo pipefail
bin=$1 xwin=$2 shot=$3 dpi=${4:-96}

. "$(dirname "$0")/xvfb_session.sh"
lan_require xwininfo import ping xprop

# Fill the ARP table the scan reads: one ping to each host. The rows follow in address order,
# this machine's first.
hosts=0
for h in $PELLORAN_LAN_HOSTS; do
  ping -c 1 -W 2 "${h%%=*}" >/dev/null || fail "host ${h%%=*} does not answer"
  hosts=$((hosts + 1))
done
roles=self
for h in $PELLORAN_LAN_HOSTS; do
  ip=${h%%=*}
  if [ -n "${PELLORAN_LAN_GATEWAY:-}" ]; then
    [ "$ip" = "$PELLORAN_LAN_GATEWAY" ] && roles="$roles router" || roles="$roles other"
  else
    case $ip in *.1 | *.254) roles="$roles router" ;; *) roles="$roles other" ;; esac
  fi
done

xvfb_start 1280x1024
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi" ||
  fail "could not set Xft.dpi"
program_start "$bin"
title="Pelloran by Kestova"
px() { echo $(( ($1 * dpi + 48) / 96 )); }  # device-independent units to pixels, rounded
at() {  # at <x units> <y units> <colour> <timeout ms>
  "$xwin" wait-pixel "$title" "$(px "$1")" "$(px "$2")" "$3" "$4" >/dev/null
}
wid=$("$xwin" wait-pixel "$title" "$(px 7)" "$(px 9)" "#172033" 30000) ||
  fail "the window never showed: $(cat "$work/out.log")"
"$xwin" click "$wid" "$(px 263)" "$(px 100)" || fail "could not click"
at 263 114 "#E5A23A" 5000 || fail "'My Network' was not selected"

# Rows are 62 apart, the icon's middle at y = 285. Flat colours tell the rows apart at any scale:
# the row's background left of the chip (this machine's is tinted) and the chip's fill (none
# shows the card's surface); the parcel icon of a device that is neither keeps its brown when
# scaled, and at scale 1 the desktop and the antenna have theirs.
parcel="#B38251" desktop="#424242" antenna="#A0CFDC"
surface="#1F2A40" tint="#243D4A" selfChip="#46C391" routerChip="#3FB6A8"
checkRow() {  # checkRow <row> <role> <timeout ms>
  local y=$((285 + 62 * $1)) role=$2 t=$3 back=$surface chip=$surface icon=
  case $role in
    self) back=$tint chip=$selfChip; [ "$dpi" = 96 ] && icon=$desktop ;;
    router) chip=$routerChip; [ "$dpi" = 96 ] && icon=$antenna ;;
    other) icon=$parcel ;;
  esac
  at 560 $((y - 15)) "$back" "$t" || fail "row $1 ($role) has the wrong background"
  at 690 $((y + 15)) "$chip" 100 || fail "row $1 ($role) has the wrong chip"
  [ -z "$icon" ] || at 62 "$y" "$icon" 100 || fail "row $1 ($role) has the wrong icon"
}
expectRows() {  # expectRows <timeout ms for the first>
  local i=0 role
  for role in $roles; do
    checkRow "$i" "$role" "$([ $i = 0 ] && echo "$1" || echo 100)" ||
      fail "row $i: $(tail -n 20 "$work/out.log")"
    i=$((i + 1))
  done
  at 62 $((285 + 62 * i)) "$surface" 100 || fail "more than $i rows"
}
expectRows 10000

# The button: "disabledButton" while scanning, then back (and hovered, the pointer is on it).
"$xwin" click "$wid" "$(px 703)" "$(px 196)" || fail "could not click 'Scan again'"
at 660 187 "#323E58" 2000 || fail "'Scan again' was not disabled during the scan"
at 560 270 "$tint" 100 || fail "the rows went away during the rescan"
at 660 187 "#293650" 10000 ||
  fail "'Scan again' did not come back after the scan: $(tail -n 40 "$work/out.log")"
expectRows 100

import -window root "$shot" || fail "screenshot failed"
program_close "$xwin" "$wid"
checked=$(partial_frames_checked) || exit 1
echo "PASS: at Xft.dpi $dpi ($checked frames drawn in part, each checked) rows: $roles; rescan keeps them and re-enables the button; screenshot: $shot"
