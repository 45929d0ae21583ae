#!/usr/bin/env bash
# Resizes the real program's window hundreds of times while it shares one CPU with a busy loop:
# first back and forth between two sizes, then round a cycle of sizes. The program must live
# through it, and its last frame must be the one it draws whole when exposed afresh.
#   resize_storm.sh <pelloran binary> <xwin_tool helper> <picture prefix> [times]
# Must run inside a sealed network namespace (ctest wraps it in scripts/sandbox-run).
# Exits 77 (skipped) where Xvfb or ImageMagick is missing or Xvfb cannot start.
set -uo pipefail
bin=$1 xwin=$2 shot=$3 times=${4:-300}

. "$(dirname "$0")/xvfb_session.sh"
xvfb_require import compare taskset
# One CPU of those this script may use, shared by the program and a loop that never sleeps.
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
[ -n "$cpu" ] || fail "no CPU to pin to"
xvfb_start
taskset -c "$cpu" sh -c 'while :; do :; done' &
helpers="$helpers $!"
program_start "$bin" taskset -c "$cpu"
title="Pelloran by Kestova"
alive() { kill -0 "$ppid" 2>/dev/null || fail "the program ended during $1: $(tail -n 5 "$work/out.log")"; }

wid=$("$xwin" wait-pixel "$title" 7 9 "#172033" 60000) ||
  fail "the window never showed: $(cat "$work/out.log")"
# The Internet speed tab holds still until a test is started: two pictures of it can be compared.
"$xwin" click "$wid" 150 100 || fail "could not click"
"$xwin" wait-pixel "$title" 150 114 "#E5A23A" 10000 >/dev/null || fail "'Internet speed' did not show"

"$xwin" resize-storm "$wid" "$times" 3000 860x700 700x560 || fail "the storm could not start"
alive "resizes between two sizes"
cycle=(860x700 760x600 700x560 820x740 720x650)
"$xwin" resize-storm "$wid" "$times" 1000 "${cycle[@]}" ||
  fail "the storm could not go on"
alive "resizes round a cycle of sizes"

# The last size the storm left: once it is drawn, its picture against the one drawn whole after
# the window is hidden and shown again.
picture() {  # picture <file>: the window once two looks a moment apart agree
  local i
  import -window "$wid" "$1.a.png" || return 1
  for i in $(seq 50); do
    sleep 0.2
    import -window "$wid" "$1" || return 1
    [ "$(compare -metric AE "$1" "$1.a.png" null: 2>&1)" = 0 ] && return 0
    mv "$1" "$1.a.png"
  done
  return 1
}
last=${cycle[$(((times - 1) % ${#cycle[@]}))]}
read -r _ _ w h _ < <("$xwin" geometry "$title")
[ "${w}x$h" = "$last" ] || fail "the window is ${w}x$h after the storm, not $last"
picture "${shot}_last.png" || fail "the window never held still"
"$xwin" unmap "$wid" && "$xwin" map "$wid" || fail "could not hide and show the window"
picture "${shot}_whole.png" || fail "the window never held still once shown again"
differ=$(compare -metric AE "${shot}_last.png" "${shot}_whole.png" "${shot}_diff.png" 2>&1)
[ "$differ" = 0 ] || fail "the last frame of the storm differs from the whole frame in $differ pixels (${shot}_diff.png)"
alive "the check"
echo "PASS: $((2 * times)) resizes on CPU $cpu beside a busy loop, the last frame right; ${shot}_last.png"
