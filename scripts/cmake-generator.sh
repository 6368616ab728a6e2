#!/bin/sh
# Prints the CMake generator for the build folder DIR:
#
#   cmake -S . -B DIR -G "$(scripts/cmake-generator.sh DIR)"
#
# A folder configured before keeps its generator (CMake refuses another one
# there), so a later run stays whatever the first was. A new folder gets
# Ninja when it is installed, otherwise Unix Makefiles. Called from the
# recipes, after their deps step, so a first run on a fresh machine already
# finds the ninja-build that step installed.
set -eu
cache=${1:?usage: cmake-generator.sh DIR}/CMakeCache.txt
if [ -f "$cache" ]; then
  gen=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  if [ -n "$gen" ]; then
    echo "$gen"
    exit 0
  fi
fi
if command -v ninja >/dev/null 2>&1; then
  echo Ninja
else
  echo "Unix Makefiles"
fi
