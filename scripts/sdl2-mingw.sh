#!/usr/bin/env bash
# Cross-builds SDL2 for 64-bit Windows from Debian's own source package, the
# same version as the libsdl2-dev the native build uses, into a static library
# under DEPS (default build-win/deps). Built once: a later run finds the
# installed library and does nothing. No Debian package ships SDL2 for Windows.
#   scripts/sdl2-mingw.sh [DEPS]
# Prints the folder of SDL2's CMake package on its last line.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(realpath -m "${1:-$root/build-win/deps}")
# One line even where the package is installed for more than one architecture.
version=$(dpkg-query -W -f='${Version}\n' libsdl2-dev | head -n 1)
prefix="$deps/sdl2-$version"
config="$prefix/lib/cmake/SDL2"
if [ -f "$prefix/.done" ]; then
  echo "$config"
  exit 0
fi

work="$deps/sdl2-src"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial"

# A private source list, so the machine's own apt set-up stays as it is.
cat >"$work/apt/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
SRC
apt_opts=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache::Archives="$work/apt/archives"
  -o Dir::State::Status=/var/lib/dpkg/status -o APT::Sandbox::User=root -qq)
apt-get "${apt_opts[@]}" update
(cd "$work" && apt-get "${apt_opts[@]}" source --download-only "libsdl2=$version")
(cd "$work" && dpkg-source -x --no-check ./libsdl2_*.dsc src >/dev/null)

# Only what the terminal uses: video, events, timers, threads. Everything else
# (audio, joysticks, haptics, sensors) stays out of the build and the .exe.
cmake -S "$work/src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_STATIC_PIC=OFF \
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
  -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF \
  -DSDL_DIRECTX=OFF -DSDL_RENDER_D3D=OFF -DSDL_WASAPI=OFF \
  >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "${JOBS:-3}" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
rm -rf "$work"
touch "$prefix/.done"
echo "$config"
