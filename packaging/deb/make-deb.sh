#!/bin/sh
# Builds the Debian package of r94panel and r94sim from this tree:
#
#   packaging/deb/make-deb.sh [OUT [ARCH]]   (OUT: build-deb; ARCH: this machine's)
#
# ARCH arm64 on another machine cross-builds with Debian's cross compiler
# and the arm64 libraries of the multiarch tree (scripts/install-deps.sh
# arm64); the art compiler is then built for this machine first, in
# OUT/host.
#
# A release build installed into OUT/root with the install rules
# (cmake/install.cmake), Debian's places added (compressed manual pages
# and changelog, the copyright file, /etc/r94panel.conf as a conffile),
# the dependencies read from the binaries by dpkg-shlibdeps and the version
# taken from the project's. Writes OUT/r94panel_VERSION_ARCH.deb.
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
native=$(dpkg --print-architecture)
arch=${2:-$native}
jobs=${JOBS:-3}
# Who answers for the package (DEB_MAINTAINER: another).
maintainer=${DEB_MAINTAINER:-r94panel developers <developers@r94panel.invalid>}
# The build folder keeps the generator it was first configured with.
gen=$("$src/scripts/cmake-generator.sh" "$out/build")

# The tools and flags of the package's architecture: DEB_HOST_* from
# dpkg-architecture tell dpkg-buildflags and dpkg-shlibdeps which.
toolchain_arg=
artc_arg=
strip=strip
if [ "$arch" != "$native" ]; then
  case $arch in
    arm64) toolchain=$src/cmake/aarch64-linux-gnu.cmake ;;
    *) echo "make-deb: cannot build for $arch here (only $native and arm64)" >&2; exit 2 ;;
  esac
  # (Its note that the C compiler here is this machine's is no news.)
  eval "$(dpkg-architecture -a"$arch" -s 2>/dev/null)"
  triplet=$DEB_HOST_GNU_TYPE
  hostgen=$("$src/scripts/cmake-generator.sh" "$out/host")
  cmake -S "$src" -B "$out/host" -G "$hostgen" -DCMAKE_BUILD_TYPE=Release -DR94_TESTS=OFF >/dev/null
  cmake --build "$out/host" -j "$jobs" --target r94artc
  toolchain_arg=-DCMAKE_TOOLCHAIN_FILE=$toolchain
  artc_arg=-DR94_HOST_ARTC=$out/host/r94artc
  strip=$triplet-strip
fi

# Debian's compiler and linker flags, with every hardening feature.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S "$src" -B "$out/build" -G "$gen" -DCMAKE_BUILD_TYPE=None -DR94_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DR94_SYSTEMD_UNITDIR=/lib/systemd/system \
  "-DCMAKE_CXX_FLAGS=$CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" \
  ${toolchain_arg:+"$toolchain_arg"} ${artc_arg:+"$artc_arg"} >/dev/null
cmake --build "$out/build" -j "$jobs"

root="$out/root"
rm -rf "$root"
DESTDIR="$root" cmake --install "$out/build" --strip >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")
doc="$root/usr/share/doc/r94panel"
[ -n "$version" ] || { echo "make-deb: no project version in the build" >&2; exit 1; }

# Debian's places.
$strip --remove-section=.comment --remove-section=.note "$root"/usr/bin/*
gzip -9n "$root"/usr/share/man/man1/*.1
install -m 0644 "$src/packaging/deb/copyright" "$doc/copyright"
when=$(git -C "$src" log -1 --format=%cD 2>/dev/null || date -R)
printf 'r94panel (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$version" "$version" "$maintainer" "$when" | gzip -9n >"$doc/changelog.gz"
install -D -m 0644 "$src/packaging/deb/lintian-overrides" \
  "$root/usr/share/lintian/overrides/r94panel"
chmod -R u=rwX,go=rX "$root"

# The control files.
install -d "$root/DEBIAN"
shlibs="$out/shlibs"
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: r94panel\n\nPackage: r94panel\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O -e"$root/usr/bin/r94panel" -e"$root/usr/bin/r94sim" |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: r94panel
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Suggests: cage, xwayland, x11-xserver-utils
Section: misc
Priority: optional
Description: operator terminal of the R94 grinding machine controller
 r94panel turns a PC into the operator terminal of a two-axis CNC grinding
 machine: it talks to the machine's R94 controller over RS-232, shows the
 controller's old front panel with its display, function keys and selector
 switch, draws the screens of the controller's modes and reports the keys
 back.
 .
 r94sim, a simulated controller, lets the terminal be shown and tested
 without a machine. A systemd unit runs the terminal as the only program
 of a panel PC (with cage, from the suggested packages).
CONTROL
echo /etc/r94panel.conf >"$root/DEBIAN/conffiles"
(cd "$root" && find . -path ./DEBIAN -prune -o -path ./etc -prune -o -type f -print |
  sed 's|^\./||' | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root"/DEBIAN/*

deb="$out/r94panel_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
