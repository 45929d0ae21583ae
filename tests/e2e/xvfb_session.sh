# Sourced by the end-to-end scripts: checks the sandbox, starts Xvfb on a free display and the
# program under test, and tears both down on exit.
#   xvfb_require <tools...>; xvfb_start [WIDTHxHEIGHT]; program_start <binary> [launcher...]
#   program_close <xwin_tool> <window id>; partial_frames_checked
# Processes a script starts beside them go in `helpers` (PIDs) to be ended with them.
# Exits 77 (skipped) where a tool is missing or Xvfb cannot start.

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

xvfb_require() {
  local tool
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
  done
  if ip -o link 2>/dev/null | grep -v ': lo:' | grep -q .; then
    fail "not in a sealed network namespace: the program may only run where nothing can leave"
  fi
}

# For scripts run by scripts/lan-topology: skipped elsewhere, failed where traffic could leave
# the LAN (its links are ours; what matters is that nothing can leave it).
lan_require() {
  [ -n "${PELLORAN_LAN_HOSTS:-}" ] || skip "not inside scripts/lan-topology"
  local tool
  for tool in Xvfb "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
  done
  # A default route only through the LAN's own gateway host, which forwards nothing.
  local gw=${PELLORAN_LAN_GATEWAY:-}
  [ -z "$(ip route show default | grep -vx "default via ${gw:-none} dev br0 *")" ] ||
    fail "a default route exists: traffic could leave the LAN"
  ! ip -o route | grep -v '^10\.78\.0\.0/24 ' | grep -vx "default via ${gw:-none} dev br0 *" |
    grep -q . || fail "routes beyond the LAN: $(ip -o route)"
}

work=$(mktemp -d)
xpid= ppid= helpers=
xvfb_cleanup() {
  local rc=$? pid
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
  for pid in $helpers; do kill "$pid" 2>/dev/null; done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  # With TK_CHECK_PARTIAL_FRAMES set the program compares each frame it drew in part with the
  # same frame drawn whole, and says so when they differ.
  if [ -f "$work/out.log" ] && grep -q "differ from the whole frame" "$work/out.log"; then
    echo "FAIL: a frame drawn in part differs from the same frame drawn whole:"
    grep "differ from the whole frame" "$work/out.log" | head -n 5
    rc=1
  fi
  rm -rf "$work"
  exit $rc
}
trap xvfb_cleanup EXIT

# Xvfb picks a free display and writes its number to fd 3. -noreset: by default the server
# resets when its last client leaves, and a program connecting just then (after a polling
# helper's exit, before the program's own connection) cannot open the display.
xvfb_start() {
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xpid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || skip "Xvfb could not start: $(tail -n 3 "$work/xvfb.log")"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# The launcher words, if any, go before the program (e.g. taskset -c 3).
program_start() {
  local bin=$1
  shift
  [ -x "$bin" ] || fail "no program at $bin"
  "$@" "$bin" >"$work/out.log" 2>&1 &
  ppid=$!
}

# Closes the window as a window manager's close button does and waits for the program to end
# with status 0 (with TK_CHECK_PARTIAL_FRAMES set, a frame drawn in part that differs from the
# whole one makes it end with 1).
program_close() {
  "$1" close "$2" || fail "could not ask the window to close"
  for _ in $(seq 200); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$ppid" 2>/dev/null && fail "the program is still running after its window closed"
  wait "$ppid"
  local status=$?
  ppid=
  [ "$status" = 0 ] || fail "exit status $status after closing the window: $(tail -n 20 "$work/out.log")"
}

# After program_close: how many frames drawn in part the program compared with the whole frame.
# Fails where it said nothing, or compared none (the window system cannot show part of a frame,
# or the test drew none).
partial_frames_checked() {
  local n
  n=$(sed -n 's/^partial frames: \([0-9]*\) checked.*/\1/p' "$work/out.log")
  [ -n "$n" ] || fail "the program did not say how many partial frames it checked (TK_CHECK_PARTIAL_FRAMES unset?)"
  [ "$n" -gt 0 ] || fail "no frame was drawn in part, so none was checked: $(grep -i 'partial' "$work/out.log")"
  echo "$n"
}
