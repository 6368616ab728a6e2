#!/usr/bin/env bash
# Each .exe imports only DLLs that every Windows has; prints the imports,
# and each one that is not among them.
#   tests/windows/system-dlls.sh FILE.exe...
set -eu
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|version|winmm|setupapi|msvcrt|ws2_32|comdlg32|winspool\.drv|uuid|shlwapi|dwmapi|cfgmgr32|bcrypt|ntdll)(\.dll)?$'
bad=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
  [ -n "$dlls" ] || { echo "$exe: no imports read"; bad=1; continue; }
  echo "$exe:" $dlls
  for d in $dlls; do
    if ! [[ ${d,,} =~ $system ]]; then
      echo "  $d is not a system DLL: it would have to lie beside the program"
      bad=1
    fi
  done
done
exit $bad
