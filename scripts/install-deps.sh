#!/usr/bin/env bash
# Installs the Debian packages a profile needs, when missing:
#
#   scripts/install-deps.sh run    build and run the terminal (make run, make build)
#   scripts/install-deps.sh deb    ... and build its Debian package (make deb)
#   scripts/install-deps.sh test   everything: tests, fuzzing, benchmarks, the art
#                                  sheets, the package checks (make test, make deps-dev)
#
#   scripts/install-deps.sh windows the Windows cross-build (make windows)
#   scripts/install-deps.sh arm64   the arm64 cross-build, its package and its
#                                   tests under qemu-user (make arm64, make deb
#                                   ARCH=arm64); adds the arm64 architecture
#
# As root it runs apt-get; otherwise it prints the one command to run.
set -eu

run=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev                         # the window
  libx11-dev                          # the window's X connection
  libwayland-dev                      # the window's own buffers on native Wayland
  libmosquitto-dev libmicrohttpd-dev nlohmann-json3-dev  # network publishing (src/fleet)
  libpng-dev                          # its pictures; the art review sheets (make art-sheet)
  libsystemd-dev                      # readiness and watchdog under systemd
)
deb=(
  dpkg-dev                            # dpkg-shlibdeps, dpkg-buildflags
)
test=(
  clang libclang-rt-dev               # fuzz target (libFuzzer)
  clang-format clang-tidy             # make lint: formatting and the tidy checks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xfonts-base xdotool x11-utils  # end-to-end tests in a real X window
  minicom                             # a port held by its lock file alone (the serial tests)
  lintian desktop-file-utils man-db   # the package's checks
  systemd                             # systemd-analyze verify of the kiosk unit
  cage xwayland x11-xserver-utils     # the kiosk session, run headless
  mosquitto mosquitto-clients chromium openssl  # network publishing's tests: broker, browser, certificates
  prometheus                          # the view's metrics scraped, alerts, promtool check metrics
  curl                                # the Windows build's view, fetched from this side
  unzip                               # what the Windows zip holds
  libxml2-dev libhowardhinnant-date-dev  # the MTConnect agent the adapter's tests build (with nlohmann-json3-dev)
)
windows=(
  g++-mingw-w64-x86-64-posix          # the cross compiler, posix threads
  dpkg-dev                            # unpacks the Debian source packages cross-built
  libz-mingw-w64-dev                  # zlib for Windows, under the cross-built libpng
  googletest                          # GoogleTest's sources, cross-built
  wine wine64                         # runs the .exe files in the tests
  nsis                                # makensis: the installer, r94panel-setup.exe
)
# The arm64 libraries come from the same Debian release as this machine's,
# installed beside them (multiarch).
arm64=(
  crossbuild-essential-arm64          # the cross compiler
  dpkg-dev                            # dpkg-architecture, dpkg-shlibdeps for arm64
  googletest                          # GoogleTest's sources, cross-built
  qemu-user-static                    # runs the arm64 programs in the tests
  libsdl2-dev:arm64 libx11-dev:arm64 libwayland-dev:arm64 libsystemd-dev:arm64
  libmosquitto-dev:arm64 libmicrohttpd-dev:arm64 libpng-dev:arm64
)

profile=${1:-test}
case $profile in
  run) packages=("${run[@]}") ;;
  deb) packages=("${run[@]}" "${deb[@]}") ;;
  windows) packages=("${run[@]}" "${windows[@]}") ;;
  arm64) packages=("${run[@]}" "${arm64[@]}") ;;
  test) packages=("${run[@]}" "${deb[@]}" "${test[@]}" "${windows[@]}" "${arm64[@]}") ;;
  *) echo "usage: $0 run|deb|test|windows|arm64" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Packages of another architecture need it added to dpkg's first (and the
# package lists read again after it).
foreign=()
for p in "${missing[@]}"; do
  case $p in
    *:*) a=${p#*:}
      if ! dpkg --print-foreign-architectures | grep -qx "$a" && [[ " ${foreign[*]} " != *" $a "* ]]; then
        foreign+=("$a")
      fi ;;
  esac
done

# The same command as root runs it, or as the line it prints for sudo.
install=(apt-get install -y --no-install-recommends)
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  for a in "${foreign[@]}"; do echo "  sudo dpkg --add-architecture $a" >&2; done
  echo "  sudo apt-get update && sudo ${install[*]} ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
for a in "${foreign[@]}"; do
  echo "Adding the architecture $a"
  dpkg --add-architecture "$a"
done
echo "Installing: ${missing[*]}"
apt-get update -qq
"${install[@]}" -qq "${missing[@]}"
