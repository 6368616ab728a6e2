#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it prints the one command to run.
set -eu

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev               # fuzz target (libFuzzer)
  clang-format clang-tidy             # make lint: formatting and the tidy checks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev                         # the window
  libpng-dev                          # the art review sheets (make art-sheet)
  xvfb xfonts-base xdotool x11-utils  # end-to-end tests in a real X window
  libx11-dev                          # the end-to-end tests read the window back
)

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
