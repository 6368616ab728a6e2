#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the one command to run.
#   scripts/install-deps.sh           the native build and its tests
#   scripts/install-deps.sh windows   the Windows cross-build and wine
set -eu

if [ "${1:-}" = windows ]; then
  packages=(
    g++-mingw-w64-x86-64-posix        # the cross compiler, posix threads
    dpkg-dev                          # unpacks SDL2's Debian source package
    cmake ninja-build googletest      # GoogleTest's sources, cross-built
    wine wine64                       # runs the .exe files in the tests
    zip                               # the download
  )
else
packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev               # fuzz target (libFuzzer)
  clang-format clang-tidy             # make lint: formatting and the tidy checks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev                         # the window
  libpng-dev                          # the art review sheets (make art-sheet)
  xvfb xfonts-base xdotool x11-utils  # end-to-end tests in a real X window
  libx11-dev                          # the end-to-end tests read the window back
  libmosquitto-dev libmicrohttpd-dev nlohmann-json3-dev  # network publishing (src/fleet)
  mosquitto mosquitto-clients chromium openssl           # its end-to-end tests: broker, browser, certificates
)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
