#!/usr/bin/env bash
# scripts/install-deps asks apt for each use's packages and no others, on a machine that has
# nothing installed (a dpkg-query that knows no package, an apt-get that only records its
# arguments), and asks for nothing where everything is installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >> "%s/apt.log"\n' "$work" > "$work/bin/apt-get"
printf '#!/bin/sh\n[ -n "${ALL_INSTALLED:-}" ] && printf "install ok installed" && exit 0\nexit 1\n' \
  > "$work/bin/dpkg-query"
# Runs as root here, so no sudo stands in the way; elsewhere a sudo stand-in passes through.
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*

fail() { echo "FAIL: $*" >&2; exit 1; }

# Prints the packages install-deps asks apt to install for the given uses, one a line.
asked() {
  rm -f "$work/apt.log"
  PATH="$work/bin:$PATH" "$root/scripts/install-deps" "$@" > /dev/null
  [ -f "$work/apt.log" ] || return 0
  sed -n 's/.* install //p' "$work/apt.log" | tr ' ' '\n' | sed '/^$/d' | sort
}
has() { grep -qx "$2" <<<"$1" || fail "$3: $2 not asked for"; }
lacks() { grep -qx "$2" <<<"$1" && fail "$3: $2 asked for" || true; }

run=$(asked run)
for p in build-essential cmake ninja-build libglfw3-dev libimgui-dev libre2-dev libcurl4-openssl-dev \
         libnl-genl-3-dev fonts-noto-core fonts-noto-color-emoji libfreetype-dev ieee-data python3 \
         libgl1-mesa-dri ca-certificates iputils-ping; do
  has "$run" "$p" run
done
# Nothing only the tests, the Windows build or fuzzing use.
for p in libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth imagemagick x11-utils \
         dnsutils openssl g++-mingw-w64-x86-64-posix wine unicode-data clang libclang-rt-14-dev; do
  lacks "$run" "$p" run
done

tests=$(asked run test windows)
for p in cmake libgtest-dev libbenchmark-dev xvfb imagemagick iproute2 g++-mingw-w64-x86-64-posix wine; do
  has "$tests" "$p" "run test windows"
done
lacks "$tests" clang "run test windows"

windows=$(asked windows)
has "$windows" cmake windows
has "$windows" wine windows
lacks "$windows" xvfb windows

fuzz=$(asked fuzz)
has "$fuzz" libclang-rt-14-dev fuzz
lacks "$fuzz" wine fuzz

# No argument: every use.
all=$(asked)
[ "$all" = "$(asked run test windows fuzz)" ] || fail "no argument differs from all four uses"
[ "$(sort -u <<<"$all")" = "$all" ] || fail "a package is asked for twice"

[ -z "$(ALL_INSTALLED=1 asked run test windows fuzz)" ] || fail "asked apt with everything installed"

rc=0
PATH="$work/bin:$PATH" "$root/scripts/install-deps" tests > /dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "an unknown use exited $rc, not 2"
echo "install-deps: every use asks for its own packages"
