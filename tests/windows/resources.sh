#!/usr/bin/env bash
# The Windows programs carry their resources: the manifest's settings (UTF-8
# as the code page, long paths, per-monitor DPI, Windows 10 and 11), the
# version, and the terminal's icon at the panel's own size.
#   tests/windows/resources.sh VERSION r94panel.exe r94sim.exe
set -eu
version=$1
shift
bad=0
need() {  # FILE WHAT: WHAT is in FILE (read by the command before)
  if ! grep -qF -- "$2" <<<"$3"; then echo "$1: no $2"; bad=1; fi
}
for exe in "$@"; do
  text=$(LC_ALL=C strings -a "$exe")
  wide=$(LC_ALL=C strings -a -el "$exe")
  need "$exe" '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' "$text"
  need "$exe" '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' "$text"
  need "$exe" '>PerMonitorV2</dpiAwareness>' "$text"
  need "$exe" '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' "$text"
  need "$exe" 'FileVersion' "$wide"
  need "$exe" "$version" "$wide"
  need "$exe" "$(basename "$exe")" "$wide"
done
# The icon's largest image: a 32-bit bitmap 136 pixels wide, twice as high.
if ! LC_ALL=C grep -qaP '\x28\x00\x00\x00\x88\x00\x00\x00\x10\x01\x00\x00\x01\x00\x20\x00' "$1"; then
  echo "$1: no icon"
  bad=1
fi
[ $bad = 0 ] && echo "manifest, version and icon in: $*"
exit $bad
