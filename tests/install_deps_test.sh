#!/usr/bin/env bash
# scripts/install-deps.sh on a machine that has none of a profile's
# packages (a dpkg-query that knows none): the sudo line it prints for a
# user installs them exactly as it does itself as root, without the
# recommended packages. A profile with another architecture's packages adds
# that architecture to dpkg's first, as root and in the printed lines alike.
# apt-get, dpkg and id are stand-ins that only record.
set -euo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/dpkg-query"
printf '#!/bin/sh\necho "$UID_AS"\n' >"$tmp/bin/id"
printf '#!/bin/sh\n[ "$1" = update ] || echo "apt-get $*" >>%s/apt\n' "$tmp" >"$tmp/bin/apt-get"
printf '#!/bin/sh\n[ "$1" = --add-architecture ] && echo "dpkg $*" >>%s/apt\nexit 0\n' "$tmp" >"$tmp/bin/dpkg"
chmod +x "$tmp"/bin/*

for profile in run deb test windows arm64; do
  rm -f "$tmp/apt"
  if UID_AS=1000 PATH=$tmp/bin:$PATH "$script" "$profile" 2>"$tmp/user"; then
    echo "FAIL: $profile: a user without the packages was not stopped"; exit 1
  fi
  [ ! -e "$tmp/apt" ] || { echo "FAIL: $profile: apt-get ran for a user"; exit 1; }
  line=$(sed -n -e 's/^  sudo \(dpkg --add-architecture .*\)/\1/p' \
    -e 's/^  sudo apt-get update && sudo //p' "$tmp/user")
  UID_AS=0 PATH=$tmp/bin:$PATH "$script" "$profile" >/dev/null
  # What root ran, without its quiet flag.
  ran=$(sed 's/ -qq / /' "$tmp/apt")
  case $profile in
    test | arm64)
      [ "$(head -n 1 "$tmp/apt")" = "dpkg --add-architecture arm64" ] ||
        { echo "FAIL: $profile: the arm64 architecture was not added first"; exit 1; } ;;
    *) ! grep -q '^dpkg' "$tmp/apt" || { echo "FAIL: $profile: an architecture was added"; exit 1; } ;;
  esac
  case " $line " in
    *" --no-install-recommends "*) ;;
    *) echo "FAIL: $profile: the sudo line lacks --no-install-recommends: $line"; exit 1 ;;
  esac
  [ "$line" = "$ran" ] || { printf 'FAIL: %s:\n  printed: %s\n  ran:     %s\n' "$profile" "$line" "$ran"; exit 1; }
done
echo "the sudo line installs as root does, each profile"
