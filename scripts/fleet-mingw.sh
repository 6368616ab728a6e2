#!/usr/bin/env bash
# Cross-builds what network publishing links for 64-bit Windows from Debian's
# own source packages: OpenSSL's two libraries, libmosquitto with TLS over
# them, libmicrohttpd (without HTTPS: the view has none on Linux either) and
# libpng, as static libraries, plus a copy of the header-only nlohmann-json,
# into DEPS (default build-win/deps).
# zlib comes from Debian's libz-mingw-w64-dev. Built once: a later run finds
# the installed libraries and does nothing.
#   scripts/fleet-mingw.sh [DEPS]
# Prints the folder (include/, lib/) on its last line: the build takes it as
# R94_FLEET_DEPS.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(realpath -m "${1:-$root/build-win/deps}")
# This machine's own architecture: another one's package may stand beside it.
ver() { dpkg-query -W -f='${Version}' "$1:$(dpkg --print-architecture)"; }
mosquitto=$(ver libmosquitto-dev)
microhttpd=$(ver libmicrohttpd-dev)
png=$(ver libpng-dev)
openssl=$(ver libssl3)  # under libmosquitto1, so always here
prefix="$deps/fleet-mosquitto-$mosquitto-microhttpd-$microhttpd-png-$png-openssl-$openssl"
if [ -f "$prefix/.done" ]; then
  echo "$prefix"
  exit 0
fi

work="$deps/fleet-src"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$prefix/include" "$prefix/lib"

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
# The native -dev package's version where the archive still has it; its
# successor (a security update) where not.
fetch() {
  (cd "$work" && { apt-get "${apt_opts[@]}" source --download-only "$1=$2" 2>/dev/null ||
    apt-get "${apt_opts[@]}" source --download-only "$1"; })
  (cd "$work" && dpkg-source -x --no-check ./"$1"_*.dsc "$1" >/dev/null)
}
fetch mosquitto "$mosquitto"
fetch libmicrohttpd "$microhttpd"
fetch libpng1.6 "$png"
fetch openssl "$openssl"

# Runs a build step quietly; on failure shows the end of its log.
step() {
  local log="$work/$1.log"
  shift
  "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
}
toolchain="$root/cmake/mingw-w64.cmake"
jobs=${JOBS:-3}

# libssl and libcrypto alone: no programs, engines, loadable modules or the
# legacy ciphers.
(cd "$work/openssl" && step openssl ./Configure mingw64 no-shared no-tests no-module no-legacy \
  no-engine no-dso --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix)
step openssl make -C "$work/openssl" -j "$jobs" build_libs
cp "$work/openssl/libssl.a" "$work/openssl/libcrypto.a" "$prefix/lib"
cp -r "$work/openssl/include/openssl" "$prefix/include"

# The client library alone: no broker, clients, plugins or threads (the
# terminal runs the network loop on a thread of its own).
step mosquitto cmake -S "$work/mosquitto" -B "$work/mosquitto-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DOPENSSL_INCLUDE_DIR="$prefix/include" -DOPENSSL_SSL_LIBRARY="$prefix/lib/libssl.a" \
  -DOPENSSL_CRYPTO_LIBRARY="$prefix/lib/libcrypto.a" \
  -DSSL_EAY="$prefix/lib/libssl.a" -DLIB_EAY="$prefix/lib/libcrypto.a" \
  -DWITH_STATIC_LIBRARIES=ON -DWITH_TLS=ON -DWITH_THREADING=OFF -DWITH_CJSON=OFF \
  -DWITH_SOCKS=OFF -DWITH_SRV=OFF -DWITH_LIB_CPP=OFF -DWITH_CLIENTS=OFF -DWITH_BROKER=OFF \
  -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF
step mosquitto cmake --build "$work/mosquitto-build" -j "$jobs" --target libmosquitto_static
cp "$work/mosquitto-build/lib/libmosquitto_static.a" "$prefix/lib/libmosquitto.a"
cp "$work/mosquitto/include/mosquitto.h" "$work/mosquitto/include/mqtt_protocol.h" "$prefix/include"

# The server library alone, without HTTPS and the parts the view does not use.
mkdir -p "$work/microhttpd-build"
(cd "$work/microhttpd-build" && step microhttpd "$work/libmicrohttpd/configure" \
  --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --prefix="$prefix" \
  --disable-shared --enable-static --disable-https --disable-doc --disable-examples \
  --disable-curl --disable-nls --disable-postprocessor --disable-dauth --disable-httpupgrade \
  --disable-messages --with-threads=auto)
step microhttpd make -C "$work/microhttpd-build/src/microhttpd" -j "$jobs"
cp "$work/microhttpd-build/src/microhttpd/.libs/libmicrohttpd.a" "$prefix/lib"
cp "$work/libmicrohttpd/src/include/microhttpd.h" "$prefix/include"

step png cmake -S "$work/libpng1.6" -B "$work/png-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
step png cmake --build "$work/png-build" -j "$jobs"
cp "$work/png-build/libpng16.a" "$prefix/lib"
cp "$work/libpng1.6/png.h" "$work/libpng1.6/pngconf.h" "$work/png-build/pnglibconf.h" \
  "$prefix/include"

# Header-only: the copy keeps the Linux include folder off the Windows build.
cp -r /usr/include/nlohmann "$prefix/include"

rm -rf "$work"
touch "$prefix/.done"
echo "$prefix"
