#!/usr/bin/env bash
# The README's commands a second time: a fresh copy of the tree configured
# by the Makefile's own recipes twice, on a PATH without ninja at first.
# Two machines: one whose deps step installs ninja-build during the first
# run (a fresh Debian), one that gets ninja only later. Every build folder
# must keep the generator of its first configure, and the first must already
# use what the deps step installed.
#   tests/make_twice_test.sh SOURCE_TREE
set -euo pipefail
src=$1
targets=(configure configure-test configure-fuzz configure-bench)
dirs=(build build-test build-fuzz build-bench)
ninja=$(command -v ninja) || { echo "ninja is not installed"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The make and cmake that started this test must not lend theirs.
unset MAKEFLAGS MFLAGS MAKELEVEL CMAKE_GENERATOR BUILD_DIR TEST_DIR FUZZ_DIR BENCH_DIR WIN_DIR DEB_DIR ARM_DIR

# A clone holding the tree as it is now (tracked and new files, no build
# folders).
git clone -q --shared "$src" "$tmp/tree"
(cd "$src" && git ls-files -z --cached --others --exclude-standard |
  tar --null --ignore-failed-read -T - -cf -) | tar -C "$tmp/tree" -xf -

# Every program of PATH but ninja.
bin=$tmp/bin
mkdir "$bin"
IFS=: read -ra path_dirs <<<"$PATH"
for d in "${path_dirs[@]}"; do
  for p in "$d"/*; do
    n=${p##*/}
    [ "$n" = ninja ] || [ -e "$bin/$n" ] || ln -s "$p" "$bin/$n"
  done
done
printf '#!/bin/sh\nln -sf %s %s/ninja\n' "$ninja" "$bin" >"$tmp/deps-install-ninja"
chmod +x "$tmp/deps-install-ninja"

generator() { sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$1/CMakeCache.txt"; }

# run MACHINE DEPS_COMMAND: the targets once, in MACHINE's copy of the tree.
run() {
  local log=$tmp/$1.log
  if ! (cd "$tmp/$1" && PATH=$bin make --no-print-directory INSTALL_DEPS="$2" \
        "${targets[@]}") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "FAIL: $1: make ${targets[*]}, run $3"
    exit 1
  fi
}

# A fresh machine: the deps step of the first run installs ninja-build.
cp -a "$tmp/tree" "$tmp/fresh"
run fresh "$tmp/deps-install-ninja" 1
for d in "${dirs[@]}"; do
  g=$(generator "$tmp/fresh/$d")
  [ "$g" = Ninja ] || { echo "FAIL: fresh machine: $d configured for '$g', not what deps installed"; exit 1; }
done
run fresh true 2

# No ninja in the first run at all; it comes later.
rm -f "$bin/ninja"
cp -a "$tmp/tree" "$tmp/later"
run later true 1
ln -s "$ninja" "$bin/ninja"
run later true 2
for d in "${dirs[@]}"; do
  g=$(generator "$tmp/later/$d")
  [ "$g" = "Unix Makefiles" ] || { echo "FAIL: ninja later: $d changed to '$g'"; exit 1; }
done
echo "each build folder kept the generator of its first configure"
