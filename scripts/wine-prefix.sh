#!/usr/bin/env bash
# The wine prefixes the Windows tests run in, made once and kept quiet.
#   scripts/wine-prefix.sh PREFIX [start]  make it (if new), start its server
#                                          and one first program
#   scripts/wine-prefix.sh PREFIX make     make it (if new), start its server
#   scripts/wine-prefix.sh PREFIX headless make it (if new) for programs with no
#                                          display, start its server
#   scripts/wine-prefix.sh PREFIX stop     end its server and every program in it
# `start` and `headless` prefixes have wine's null display driver: the
# terminal, a window program, keeps a hidden window for the quit and the end
# of the session (taskkill ends it through that), and without a display
# wine could make no window at all.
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
fresh=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (unset DISPLAY; wineboot -i </dev/null >/dev/null 2>&1)
  fresh=1
fi
# The driver is read when the prefix's desktop starts: set, then served anew.
if { [ "$mode" = start ] || [ "$mode" = headless ]; } &&
   ! grep -qs '"Graphics"="null"' "$WINEPREFIX/user.reg"; then
  (unset DISPLAY; wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    </dev/null >/dev/null 2>&1)
  fresh=1
fi
if [ -n "$fresh" ]; then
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
