#!/usr/bin/env bash
# The Windows runner under Wine against commands that print without end: a gateway probe whose
# `ping` floods (the route/ping stand-ins of tests/support/system_standin.cpp, PING=flood) and a
# command that floods (core_test_child flood) under a 3- and a 15-second deadline. Builds
# endless_output.cpp for Windows against each given windows-preset build (its sources and
# libraries, e.g. before and after a change) and prints elapsed time and peak working set per
# build, side by side. The Wine session
# runs in a sealed network and PID namespace with a throw-away prefix.
#
#   bench/wifi/endless_output_wine.sh STANDIN_BUILD WINDOWS_BUILD...
#
# STANDIN_BUILD: a windows-preset build with tests/standin-system and tests/core/core_test_child.exe.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 STANDIN_BUILD WINDOWS_BUILD..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
if [ "${PELLORAN_WINE_SESSION:-}" != inside ]; then
  flags=(--net --pid --fork --mount-proc)
  [ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
  exec unshare "${flags[@]}" -- env PELLORAN_WINE_SESSION=inside "$0" "$@"
fi
ip link set lo up
standins=$(cd "$1" && pwd)/tests/standin-system
child=$(cd "$1" && pwd)/tests/core/core_test_child.exe
shift
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  timeout 3 wine wineboot --end-session --force --shutdown > /dev/null 2>&1 || true
  kill "${server:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

n=0
for build in "$@"; do
  build=$(cd "$build" && pwd)
  src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  deps=$(sed -n 's/^PELLORAN_WINDOWS_DEPS:[A-Z]*=//p' "$build/CMakeCache.txt")
  n=$((n + 1))
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -I"$src/src" -I"$here" \
    "$here/endless_output.cpp" "$here/endless_platform_windows.cpp" \
    "$build/src/wifi/libpelloran_wifi.a" "$build/src/core/libpelloran_core.a" "$deps/lib/libre2.a" \
    -lws2_32 -lpsapi -static -static-libgcc -static-libstdc++ -o "$work/bench$n.exe"
done

mkdir -p "$WINEPREFIX"
wineserver -f -p &
server=$!
sleep 0.2
wine wineboot --init > "$work/wineboot.log" 2>&1
export PELLORAN_STANDIN_PING=flood
n=0
for build in "$@"; do
  n=$((n + 1))
  echo "$build"
  wine "$work/bench$n.exe" probe "$(wine winepath -w "$standins" | tr -d '\r')\\" | tr -d '\r'
  for seconds in 3 15; do
    wine "$work/bench$n.exe" command "$seconds" "$(wine winepath -w "$child" | tr -d '\r')" flood \
      'C:\windows\temp\endless-flood' | tr -d '\r'
  done
done
