#!/usr/bin/env bash
# Installs the Debian packages a profile needs, when missing:
#
#   scripts/install-deps.sh run    build and run the terminal (make run, make build)
#   scripts/install-deps.sh deb    ... and build its Debian package (make deb)
#   scripts/install-deps.sh test   everything: tests, fuzzing, benchmarks, the art
#                                  sheets, the package checks (make test, make deps-dev)
#
#   scripts/install-deps.sh windows the Windows cross-build (make windows)
#
# As root it runs apt-get; otherwise it prints the one command to run.
set -eu

run=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev                         # the window
  libx11-dev                          # the window's X connection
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

profile=${1:-test}
case $profile in
  run) packages=("${run[@]}") ;;
  deb) packages=("${run[@]}" "${deb[@]}") ;;
  windows) packages=("${run[@]}" "${windows[@]}") ;;
  test) packages=("${run[@]}" "${deb[@]}" "${test[@]}" "${windows[@]}") ;;
  *) echo "usage: $0 run|deb|test|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The same command as root runs it, or as the line it prints for sudo.
install=(apt-get install -y --no-install-recommends)
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get update && sudo ${install[*]} ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
apt-get update -qq
"${install[@]}" -qq "${missing[@]}"
