#!/usr/bin/env bash
# Configuring an unchanged tree again leaves the sources cmake/Embed.cmake generates untouched:
# a rewritten header would rebuild everything that includes it on every make run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/src"
printf 'some bytes' > "$work/src/blob.bin"
cat > "$work/src/CMakeLists.txt" <<EOF2
cmake_minimum_required(VERSION 3.25)
project(embed_check LANGUAGES CXX)
include($root/cmake/Embed.cmake)
add_library(holder STATIC)
pelloran_embed(holder blob $work/src/blob.bin)
EOF2
configure() { cmake -S "$work/src" -B "$work/build" -G Ninja > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "configure failed"; }; }
stamps() { stat -c '%n %y' "$work/build/embed/blob.h" "$work/build/embed/blob.cpp"; }

configure
grep -q 'std::string_view blob();' "$work/build/embed/blob.h" || fail "no declaration in blob.h"
before=$(stamps)
configure
[ "$(stamps)" = "$before" ] || fail "a second configure rewrote: $(diff <(echo "$before") <(stamps) | sed -n 's/^> //p')"
echo "embed: a second configure leaves the generated sources alone"
