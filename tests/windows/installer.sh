#!/usr/bin/env bash
# The installer under wine, in a new prefix of its own: a silent install with
# the kiosk start puts the programs, every document the README and
# docs/demo.md point to, the Start-menu entries, the configuration and the
# registry keys in place; a second install (an upgrade) keeps the edited
# configuration and, without the choice, takes the kiosk start away; the
# silent uninstall leaves nothing behind on drive C: or in those keys.
#   tests/windows/installer.sh SETUP.exe ZIP SOURCE_DIR WORK_DIR
set -eu
setup=$(realpath "$1") zip=$(realpath "$2") src=$(realpath "$3") work=$(realpath -m "$4")
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Every program of the prefix ended and its server gone: the uninstaller
# goes on from a copy of itself in the temporary folder after Uninstall.exe
# has returned, and wineserver -w waits for that copy too.
settle() { wineserver -w; }

wineboot -i </dev/null >/dev/null 2>&1
settle
c="$WINEPREFIX/drive_c"
dir="$c/Program Files/r94panel"
conf="$c/ProgramData/r94panel/r94panel.conf"
menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/R94 Operator Panel"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\r94panel'
run='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
# drive C: as files, less what wine itself changes as it runs.
listing() {
  (cd "$c" && find . | grep -Ev '^\./(windows|users/[^/]+/(Temp|AppData/Local/Temp))(/|$)' | sort)
}
regvalue() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n {$1 = $2 = ""; sub(/^ +/, ""); print}'; }
listing >"$work/before"

wine "$setup" /S /KIOSK </dev/null >/dev/null 2>&1 || bad "the silent install ended with status $?"
settle
for f in r94panel.exe r94sim.exe r94kiosk.exe Uninstall.exe README.md r94panel.conf.example; do
  [ -f "$dir/$f" ] || bad "no $f in Program Files"
done
# The documents the README and docs/demo.md point to (docs/demo.md's
# pictures are beside it, under screens/), in the installed folder and in
# the zip alike.
docs=$( (grep -oE 'docs/[A-Za-z0-9_.-]+\.md' "$src/README.md"
  grep -oE 'docs/art/' "$src/README.md" | head -1
  grep -oE '\(screens/[A-Za-z0-9_.-]+\.png\)' "$src/docs/demo.md" | tr -d '()' | sed 's|^|docs/|') | sort -u)
[ -n "$docs" ] || bad "no documents read from the README"
zipped=$(unzip -Z1 "$zip")
for d in $docs; do
  [ -e "$dir/$d" ] || bad "$d is not installed"
  grep -q "^[^/]*/$d" <<<"$zipped" || bad "$d is not in the zip"
done
[ -n "$(ls "$dir/docs/art/" 2>/dev/null)" ] || bad "docs/art/ is empty"
cmp -s "$conf" "$src/packaging/windows/r94panel.conf" || bad "no example configuration at $conf"
for l in "R94 Operator Panel.lnk" "R94 Operator Panel (demo).lnk"; do
  [ -f "$menu/$l" ] || bad "no Start-menu entry $l"
done
[ "$(regvalue "$uninstall" UninstallString)" = '"C:\Program Files\r94panel\Uninstall.exe"' ] ||
  bad "UninstallString: '$(regvalue "$uninstall" UninstallString)'"
[ "$(regvalue "$uninstall" DisplayName)" = "R94 Operator Panel" ] || bad "no DisplayName"
[ "$(regvalue "$run" r94panel)" = '"C:\Program Files\r94panel\r94kiosk.exe"' ] ||
  bad "kiosk start at logon: '$(regvalue "$run" r94panel)'"

# An upgrade without the choice: the shop's configuration stays.
echo "port = 2" >>"$conf"
wine "$setup" /S </dev/null >/dev/null 2>&1 || bad "the second install ended with status $?"
settle
tail -n 1 "$conf" | grep -qx "port = 2" || bad "the upgrade replaced the configuration"
[ -z "$(regvalue "$run" r94panel)" ] || bad "the kiosk start stayed without the choice"
wine "$setup" /S /KIOSK </dev/null >/dev/null 2>&1
settle
[ -n "$(regvalue "$run" r94panel)" ] || bad "no kiosk start after the third install"

wine "C:\\Program Files\\r94panel\\Uninstall.exe" /S </dev/null >/dev/null 2>&1 ||
  bad "the silent uninstall ended with status $?"
settle
listing >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/left"; then
  bad "left behind or taken:"
  cat "$work/left"
fi
wine reg query "$uninstall" >/dev/null 2>&1 && bad "the uninstall key is still there"
[ -z "$(regvalue "$run" r94panel)" ] || bad "the kiosk start is still there"

[ $fail = 0 ] && echo "installed, upgraded and uninstalled silently; nothing left behind"
wineserver -k 2>/dev/null || true
[ $fail = 0 ] && rm -rf "$work"
exit $fail
