#!/usr/bin/env bash
# tools/check-layers.sh on a small tree of its own: the includes that point
# down pass, each upward include and device header outside the platform
# layer is named with its file and line and fails the check.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{link,graphics,ui,screens,platform,app}
printf '#include "link/com.h"\n#include <cstdint>\n' >"$tree/src/ui/down.cpp"
printf '#include "graphics/geometry.h"\n#include <SDL.h>\n' >"$tree/src/platform/window.cpp"
printf '#include "platform/display.h"\n#include "screens/screen.h"\n' >"$tree/src/app/top.cpp"

if ! out=$("$check" "$tree"); then
  echo "a tree that keeps the rule failed:"; echo "$out"; exit 1
fi
echo "$out" | grep -q "0 breaking the rule"

printf '#include <cstring>\n#include "screens/group_tables.h"\n' >"$tree/src/ui/up.cpp"
printf '#include "graphics/vram.h"\n' >"$tree/src/link/side.cpp"
printf '#include <termios.h>\n' >"$tree/src/screens/tty.cpp"
if out=$("$check" "$tree"); then
  echo "a tree that breaks the rule passed:"; echo "$out"; exit 1
fi
echo "$out"
for want in "src/ui/up.cpp:2: ui includes screens/group_tables.h" \
            "src/link/side.cpp:1: link includes graphics/vram.h" \
            "src/screens/tty.cpp:1: screens includes <termios.h>" \
            "3 breaking the rule"; do
  echo "$out" | grep -qF "$want" || { echo "missing: $want"; exit 1; }
done
