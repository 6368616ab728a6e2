#!/usr/bin/env bash
# `make install`'s rules (cmake --install) into a staging root, twice:
# /etc/r94panel.conf is the example configuration the first time and the
# machine's own, left as it is, the second; and every document the installed
# README, documents and manual pages name is installed with them.
#   tests/make_install_test.sh BUILD_DIR SOURCE_TREE
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
doc=$root$prefix/share/doc/r94panel

install_once() {
  DESTDIR=$root cmake --install "$build" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; echo "FAIL: cmake --install $build"; exit 1; }
}

install_once
cmp "$root/etc/r94panel.conf" "$src/packaging/r94panel.conf" ||
  { echo "FAIL: /etc/r94panel.conf is not the example configuration"; exit 1; }
[ "$(stat -c %a "$root/etc/r94panel.conf")" = 644 ] || { echo "FAIL: /etc/r94panel.conf mode"; exit 1; }
echo "device = /dev/ttyUSB7" >"$root/etc/r94panel.conf"
install_once
[ "$(cat "$root/etc/r94panel.conf")" = "device = /dev/ttyUSB7" ] ||
  { echo "FAIL: a second install replaced the machine's /etc/r94panel.conf"; exit 1; }

# The documents' own paths: docs/NAME.md and .png in the README, relative
# links in the documents, the doc folder's paths in the manual pages.
missing=0
check() {
  if [ ! -e "$2" ]; then
    echo "FAIL: $1 names $3, which is not installed"
    missing=1
  fi
}
[ -f "$doc/README.md" ] || { echo "FAIL: no README.md in $doc"; exit 1; }
for p in $(grep -oE 'docs/[A-Za-z0-9_./-]+\.(md|png)' "$doc/README.md" | sort -u); do
  check README.md "$doc/$p" "$p"
done
while IFS= read -r md; do
  for p in $(grep -oE '\]\([^)#:]+\)' "$md" | sed 's/^](//; s/)$//' | sort -u); do
    check "${md#"$doc"/}" "$(dirname "$md")/$p" "$p"
  done
done < <(find "$doc" -name '*.md')
for page in "$root$prefix"/share/man/man1/*.1; do
  for p in $(grep -oE '[^ ]*/share/doc/r94panel/[A-Za-z0-9_./\\-]+' "$page" | sed 's/\\-/-/g' | sort -u); do
    check "$(basename "$page")" "$root$p" "$p"
  done
done
[ $missing = 0 ] || exit 1
echo "/etc/r94panel.conf installed once and kept; every named document installed"
