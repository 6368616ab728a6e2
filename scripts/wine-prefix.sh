#!/usr/bin/env bash
# The wine prefix the Windows tests run in, made once and kept quiet.
#   scripts/wine-prefix.sh PREFIX        make it (if new) and start its server
#   scripts/wine-prefix.sh PREFIX stop   end its server and every program in it
# The server starts first and stays up for a minute after its last program,
# so each program the tests start finds it running (and its start-up and exit
# messages never reach a test's stderr).
set -eu
export WINEPREFIX=$(realpath -m "$1") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${2:-}" = stop ]; then
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  exit 0
fi
mkdir -p "$WINEPREFIX"
# No display for the set-up: no window, no desktop.
unset DISPLAY
setsid wineserver -p60 </dev/null >/dev/null 2>&1 &
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
fi
# The prefix is whole once its first program has run and ended.
wine cmd /c exit >/dev/null 2>&1
echo "wine prefix $WINEPREFIX ready ($(wine --version))"
