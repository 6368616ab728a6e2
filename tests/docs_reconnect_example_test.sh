#!/usr/bin/env bash
# The reconnect example of docs/demo.md, run as it is written (the built
# programs for the installed ones, --headless for the window, a private
# link name), from a folder whose R94CLCD.CFG left the switch at position 3:
# the scenario's expectations must hold.
#   tests/docs_reconnect_example_test.sh DEMO_MD R94SIM R94PANEL
set -euo pipefail
doc=$1
sim=$2
panel=$3
tmp=$(mktemp -d)
sim_pid=
panel_pid=
cleanup() {
  [ -z "$panel_pid" ] || kill "$panel_pid" 2>/dev/null || true
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The example: its two commands, then the scenario's lines, each block
# indented by four spaces after the sentence that introduces it.
block=$(awk '/^A terminal following `r94sim --link`/ { on = 1; next }
             on && /^    / { print substr($0, 5); seen = 1; next }
             on && seen && /^$/ { print ""; next }
             on && seen { exit }' "$doc")
commands=$(printf '%s\n' "$block" | awk 'NF == 0 { exit } { print }')
printf '%s\n' "$block" | awk 'NF == 0 && !s { s = 1; next } s { print }' >"$tmp/reconnect.scn"
sim_line=$(printf '%s\n' "$commands" | grep '^r94sim ')
panel_line=$(printf '%s\n' "$commands" | grep '^r94panel ')
if [ -z "$sim_line" ] || [ -z "$panel_line" ] || ! grep -q '^expect ' "$tmp/reconnect.scn"; then
  echo "FAIL: no reconnect example found in $doc"
  printf '%s\n' "$block"
  exit 1
fi

cd "$tmp"
# The example's own temporary folder goes with the test's.
export TMPDIR=$tmp
printf '\3' >R94CLCD.CFG
link=$tmp/ttyR94
sim_line=${sim_line//\/tmp\/ttyR94/$link}
panel_line=${panel_line//\/tmp\/ttyR94/$link}
sim_line=${sim_line% &}
eval "\"$sim\" ${sim_line#r94sim }" >sim.out 2>sim.err &
sim_pid=$!
eval "\"$panel\" --headless ${panel_line#r94panel }" >panel.out 2>panel.err &
panel_pid=$!
status=0
wait "$sim_pid" || status=$?
sim_pid=
if [ "$status" != 0 ]; then
  cat sim.err panel.err
  echo "FAIL: the example's scenario ended with status $status"
  exit 1
fi
echo "the reconnect example holds with the switch saved at position 3"
