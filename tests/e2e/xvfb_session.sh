# Sourced by the end-to-end scripts: checks the sandbox, starts Xvfb on a free display and the
# program under test, and tears both down on exit.
#   xvfb_require <tools...>; xvfb_start [WIDTHxHEIGHT]; program_start <binary>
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

work=$(mktemp -d)
xpid= ppid=
xvfb_cleanup() {
  local rc=$?
  [ -n "$ppid" ] && kill "$ppid" 2>/dev/null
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

program_start() {
  [ -x "$1" ] || fail "no program at $1"
  "$1" >"$work/out.log" 2>&1 &
  ppid=$!
}
