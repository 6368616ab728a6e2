#!/usr/bin/env bash
# The whole process's cost of a panel in a window, under a private Xvfb:
# CPU at 25 and 79 changing frames a second, at 79 identical ones and at 79
# written in 16-byte pieces, peak resident memory, exec to the first picture
# and a frame's last byte to the window's pixels (alone, and at line rate:
# median and p99), at the scales given (1 and 3 unless SCALES says
# otherwise). REPEAT runs each that many times in turn (the machine may be
# shared: take the median).
#
#   bench/present_e2e.sh [PANEL[=ARGS]...]
#
# Each PANEL is an r94panel binary (build-bench/r94panel unless named);
# "=ARGS" adds options, e.g. build-bench/r94panel=--renderer=accelerated.
# Every binary runs on the same X server in the same run, so their figures
# stand side by side. `make bench` builds the probe (build-bench/bench/).
#
# A PANEL written wayland:PATH[=ARGS] runs instead as a native Wayland client
# of a private headless cage (in the same run, so beside the X11 figures):
# only its CPU and peak memory are measured there, with first_ms from exec
# to its first message on the line, as the window cannot be read back. cage
# refuses root: as root the probe and the panel run as nobody.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
probe=${PROBE:-$here/build-bench/bench/r94presentprobe}
seconds=${SECONDS_EACH:-10}
scales=${SCALES:-1 3}
[ $# -gt 0 ] || set -- "$here/build-bench/r94panel"
[ -x "$probe" ] || { echo "no $probe: run make bench first" >&2; exit 1; }

exec 3< <(Xvfb -displayfd 1 -screen 0 2048x1600x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xpid <&3
trap 'kill $xpid 2>/dev/null || true' EXIT
read -r number <&3
export DISPLAY=:$number
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The headless cage, started once when a wayland: panel is asked for.
cage_dir=
as_user=()
start_cage() {
  [ -z "$cage_dir" ] || return 0
  cage_dir=$(mktemp -d)
  chmod 755 "$cage_dir"
  mkdir -m 700 "$cage_dir/run"
  if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown -R 65534:65534 "$cage_dir"
  fi
  # The compositor's only client waits until the end of the run.
  XDG_RUNTIME_DIR=$cage_dir/run WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    "${as_user[@]}" cage -- sleep 100000 >/dev/null 2>&1 &
  cage_pid=$!
  trap 'kill $xpid $cage_pid 2>/dev/null || true; rm -rf "$cage_dir"' EXIT
  for _ in $(seq 100); do
    [ -S "$cage_dir/run/wayland-0" ] && return 0
    sleep 0.1
  done
  echo "the headless cage did not start" >&2
  exit 1
}

repeat=${REPEAT:-1}
printf '%-44s %5s %8s %5s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' panel scale first_ms maps cpu25 \
  cpu79 same79 piece79 b2p_ms line_ms line_p99 rss_MB threads
for s in $scales; do
  for _ in $(seq "$repeat"); do for spec in "$@"; do
    run=${spec#wayland:}
    bin=${run%%=*}
    extra=()
    [ "$run" != "$bin" ] && read -r -a extra <<<"${run#*=}"
    if [ "$run" != "$spec" ]; then
      start_cage
      line=$(env -u DISPLAY XDG_RUNTIME_DIR="$cage_dir/run" WAYLAND_DISPLAY=wayland-0 \
        SDL_VIDEODRIVER=wayland HOME="$cage_dir" XDG_CONFIG_HOME="$cage_dir" \
        "${as_user[@]}" "$probe" --wayland --panel "$bin" --scale "$s" --seconds "$seconds" \
        -- "${extra[@]}")
    else
      line=$("$probe" --panel "$bin" --scale "$s" --seconds "$seconds" -- "${extra[@]}")
    fi || {
      echo "$spec: the probe failed" >&2
      continue
    }
    eval "$(echo "$line" | tr ' ' '\n' | sed 's/^/m_/')"
    label=$spec
    [ ${#label} -gt 44 ] && label=...${label: -41}
    printf '%-44s %5s %8s %5s %7s %7s %7s %7s %7s %7s %7s %7s %7s\n' "$label" "$m_scale" \
      "$m_first_ms" "$m_maps" "$m_cpu25" "$m_cpu79" "$m_cpu79same" "$m_cpu79pieces" "$m_b2p_ms" \
      "$m_line_b2p_ms" "$m_line_b2p_p99_ms" "$m_rss_mb" "$m_threads"
  done; done
done
