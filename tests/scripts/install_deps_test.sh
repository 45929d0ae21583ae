#!/usr/bin/env bash
# scripts/install-deps asks apt for each use's packages and no others, on a machine that has
# nothing installed (a dpkg-query that knows no package, an apt-get that only records its
# arguments), for only the missing ones on a machine that has some, and for nothing where
# everything is installed; it asks dpkg-query once per run. With a build tree given, every file
# under /usr/share that the build reads belongs to a package of the run use.
#
#   install_deps_test.sh [build-dir]
#
# It runs on busy 2-core machines too, where every process costs: shell built-ins and functions
# where they do, and each set of uses asked for once.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Should install-deps ever start apt-get or dpkg-query as a program (env, sudo, a full path), these
# come first on its PATH: they refuse, rather than let the real apt-get change this machine.
mkdir "$work/bin"
for tool in apt-get dpkg-query; do
  printf '#!/bin/sh\necho "%s started as a program" >> "%s/escaped"\nexit 99\n' "$tool" "$work" \
    > "$work/bin/$tool"
done
chmod +x "$work/bin/"*

# install-deps runs sourced in a subshell, with shell functions standing in for dpkg-query,
# apt-get and sudo: no process starts for them. The dpkg-query is like
# dpkg-query -W -f='${Package} ${Status}\n': a line for each package it knows (INSTALLED ones
# installed, or all with ALL_INSTALLED; CONFIG_ONLY ones removed but for their configuration), an
# error for the others.
install_deps() {
  local rc
  # Not under `||`, which would keep the script's own set -e from taking effect.
  set +e
  (
    dpkg-query() {
      echo call >> "$work/dpkg.log"
      local a rc=0
      for a in "$@"; do
        [[ $a == -* ]] && continue
        if [ -n "${ALL_INSTALLED:-}" ] || [[ " ${INSTALLED:-} " == *" $a "* ]]; then
          echo "$a install ok installed"
        elif [[ " ${CONFIG_ONLY:-} " == *" $a "* ]]; then
          echo "$a deinstall ok config-files"
        else
          echo "dpkg-query: no packages found matching $a" >&2
          rc=1
        fi
      done
      return $rc
    }
    apt-get() { echo "$*" >> "$work/apt.log"; }
    # sudo env VAR=value... command: the command, here a stand-in too.
    sudo() {
      [ "$1" != env ] || shift
      while [[ $1 == *=* ]]; do shift; done
      "$@"
    }
    PATH="$work/bin:$PATH"
    source "$root/scripts/install-deps" "$@"
  )
  rc=$?
  set -e
  [ ! -f "$work/escaped" ] || fail "$(cat "$work/escaped")"
  return $rc
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# ask <uses...>: sets `asked` to the packages install-deps asks apt to install for the uses, one
# a line (with the INSTALLED, CONFIG_ONLY and ALL_INSTALLED of the moment).
declare -A memo=()
ask() {
  local key="${INSTALLED:-}/${CONFIG_ONLY:-}/${ALL_INSTALLED:-}/$*" line calls p
  if [ -z "${memo[$key]+set}" ]; then
    rm -f "$work/apt.log" "$work/dpkg.log"
    install_deps "$@" > /dev/null
    mapfile -t calls < "$work/dpkg.log"
    [ ${#calls[@]} -eq 1 ] || fail "$*: dpkg-query called ${#calls[@]} times"
    memo[$key]=
    if [ -f "$work/apt.log" ]; then
      while IFS= read -r line; do
        [[ $line == *" install "* ]] || continue
        for p in ${line##* install }; do memo[$key]+=$p$'\n'; done
      done < "$work/apt.log"
    fi
  fi
  asked=${memo[$key]}
}
has() { [[ $'\n'$1 == *$'\n'"$2"$'\n'* ]] || fail "$3: $2 not asked for"; }
lacks() { [[ $'\n'$1 != *$'\n'"$2"$'\n'* ]] || fail "$3: $2 asked for"; }
# check <uses> <has|lacks> <packages...>
check() {
  local uses=$1 how=$2 p words
  shift 2
  read -ra words <<<"$uses"
  ask "${words[@]}"
  for p in "$@"; do "$how" "$asked" "$p" "$uses"; done
}

# make run: the program's build and its runs, the fonts it embeds included.
check run has build-essential cmake ninja-build libglfw3-dev libimgui-dev libre2-dev \
  libcurl4-openssl-dev libnl-genl-3-dev fonts-noto-core fonts-dejavu-core fonts-dejavu-extra \
  fonts-noto-color-emoji libfreetype-dev ieee-data python3 libgl1-mesa-dri ca-certificates \
  iputils-ping
check run lacks libgtest-dev libgmock-dev googletest libbenchmark-dev libssl-dev xvfb xauth \
  imagemagick x11-utils dnsutils openssl g++-mingw-w64-x86-64-posix wine unicode-data clang \
  libclang-rt-14-dev
# make test: the Linux suites (the HTTPS test server's OpenSSL too), the Windows build and its
# runs under Wine.
check "run test windows wine" has cmake libgtest-dev libbenchmark-dev libssl-dev xvfb imagemagick \
  iproute2 g++-mingw-w64-x86-64-posix unicode-data wine googletest
check "run test windows wine" lacks clang
# make windows: the cross-build alone, no Wine and no test tools.
check "run windows" has cmake g++-mingw-w64-x86-64-posix unicode-data dpkg-dev fonts-dejavu-extra
check "run windows" lacks wine googletest libgtest-dev xvfb iproute2 imagemagick
# scripts/windows-test and scripts/windows-gui-smoke under Wine.
check wine has wine googletest iproute2 xvfb xauth imagemagick x11-utils
check fuzz has clang libclang-rt-14-dev
check fuzz lacks wine

# No argument: every use; a package two uses share is asked for once.
ask; all=$asked
ask run test windows wine fuzz
[ "$all" = "$asked" ] || fail "no argument differs from all five uses"
declare -A seen=()
while IFS= read -r p; do
  [ -z "${seen[$p]:-}" ] || fail "$p is asked for twice"
  seen[$p]=1
done <<<"${all%$'\n'}"

# Only what is missing: installed packages are left out, removed ones (configuration kept) are not.
INSTALLED="cmake xvfb wine" CONFIG_ONLY="libssl-dev" ask run test windows wine
for p in cmake xvfb wine; do lacks "$asked" "$p" installed; done
has "$asked" libssl-dev "configuration only"
has "$asked" ninja-build missing
ALL_INSTALLED=1 ask run test windows wine fuzz
[ -z "$asked" ] || fail "asked apt with everything installed"

rc=0
install_deps tests > /dev/null 2>&1 || rc=$?
[ "$rc" -eq 2 ] || fail "an unknown use exited $rc, not 2"

# The data the build embeds or reads from /usr/share (CMake's own modules aside), by owner.
if [ $# -gt 0 ]; then
  [ -f "$1/build.ninja" ] || fail "no build.ninja in $1"
  mapfile -t files < <(grep -o '/usr/share/[^ $|:]*' "$1/build.ninja" | grep -v '^/usr/share/cmake' | sort -u)
  [ ${#files[@]} -gt 0 ] || fail "the build reads nothing from /usr/share"
  # Read from the file lists of the run use's packages: one grep, where dpkg -S would read them all.
  ask run
  lists=()
  while IFS= read -r p; do
    for f in "/var/lib/dpkg/info/$p.list" /var/lib/dpkg/info/"$p":*.list; do
      [ -f "$f" ] && lists+=("$f")
    done
  done <<<"${asked%$'\n'}"
  [ ${#lists[@]} -gt 0 ] || fail "no file list of the run use's packages in /var/lib/dpkg/info"
  declare -A owned=()
  while IFS= read -r f; do owned[$f]=1; done < <(printf '%s\n' "${files[@]}" | grep -hxF -f - "${lists[@]}")
  for f in "${files[@]}"; do
    [ -n "${owned[$f]:-}" ] ||
      fail "$f ($(dpkg -S "$f" 2>&1 | head -n 1)) is read by the build, and the run use does not install its package"
  done
fi
echo "install-deps: every use asks for its own packages"
