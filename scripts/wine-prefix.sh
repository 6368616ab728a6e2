#!/usr/bin/env bash
# The wine prefixes the Windows tests run in, made once and kept quiet.
#   scripts/wine-prefix.sh PREFIX [start]  make it (if new), start its server
#                                          and one first program
#   scripts/wine-prefix.sh PREFIX make     make it (if new), start its server
#   scripts/wine-prefix.sh PREFIX stop     end its server and every program in it
# The server starts first and stays up for a minute after its last program,
# and the first program brings up the prefix's own processes (services, the
# desktop) with no output of theirs: started by a test's program, they would
# keep its stdout and stderr open after it ended. The desktop takes the
# display of that first program (DISPLAY as the caller has it, or none).
set -eu
export WINEPREFIX=$(realpath -m "$1") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mode=${2:-start}
if [ "$mode" = stop ]; then
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  exit 0
fi
mkdir -p "$WINEPREFIX"
setsid wineserver -p60 </dev/null >/dev/null 2>&1 &
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (unset DISPLAY; wineboot -i </dev/null >/dev/null 2>&1)
  # What wineboot left running (a desktop with no display among it) must not
  # be the desktop a later window test finds: end it, then serve anew.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  setsid wineserver -p60 </dev/null >/dev/null 2>&1 &
fi
if [ "$mode" = start ]; then
  setsid wine cmd /c exit </dev/null >/dev/null 2>&1
fi
echo "wine prefix $WINEPREFIX ready ($(wine --version))"
