#!/usr/bin/env bash
# The include rule of the source tree: a file includes only its own layer and
# the layers below it, and only the platform layer includes the headers of
# devices, windows, signals and clocks. Prints every include that crosses a
# layer and every break of the rule; exits 1 on a break.
#   tools/check-layers.sh [ROOT]   (ROOT holds src/; default: this checkout)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Lowest first. link and graphics share the bottom and stay apart, and so do
# sim and fleet (network publishing).
declare -A rank=([link]=0 [graphics]=0 [ui]=1 [messages]=2 [screens]=3 [platform]=4 [sim]=5 [fleet]=5
  [app]=6)
# System headers that only the platform layer may include.
device='^(SDL.*|X11/.*|termios\.h|poll\.h|unistd\.h|fcntl\.h|signal\.h|pty\.h|time\.h|sys/.*|chrono)$'

files=0 edges=0 breaks=0
declare -A seen=()
while IFS= read -r file; do
  files=$((files + 1))
  layer=${file#src/}
  layer=${layer%%/*}
  [[ -n ${rank[$layer]:-} ]] || { echo "$file: not in a known layer"; breaks=$((breaks + 1)); continue; }
  while IFS=: read -r line text; do
    if [[ $text =~ ^#include\ \"([a-z_]+)/[^\"]+\" ]]; then
      to=${BASH_REMATCH[1]}
      [[ $to == "$layer" ]] && continue
      inc=${text#*\"}
      inc=${inc%\"*}
      if [[ -z ${rank[$to]:-} ]]; then
        echo "$file:$line: includes $inc, which is in no layer"
        breaks=$((breaks + 1))
      elif ((rank[$to] >= rank[$layer])); then
        echo "$file:$line: $layer includes $inc ($to is not below $layer)"
        breaks=$((breaks + 1))
      else
        edges=$((edges + 1))
        seen["$layer -> $to"]=$((${seen["$layer -> $to"]:-0} + 1))
      fi
    elif [[ $text =~ ^#include\ \<([^\>]+)\> ]] && [[ $layer != platform ]]; then
      inc=${BASH_REMATCH[1]}
      if [[ $inc =~ $device ]]; then
        echo "$file:$line: $layer includes <$inc> (only platform touches devices, windows, signals and clocks)"
        breaks=$((breaks + 1))
      fi
    fi
  done < <(grep -n '^#include' "$file" || true)
done < <(find src -name '*.cpp' -o -name '*.h' | sort)

echo "layers: link, graphics < ui < messages < screens < platform < sim, fleet < app"
for edge in "${!seen[@]}"; do echo "  $edge: ${seen[$edge]}"; done | sort
echo "$files files, $edges includes across layers, $breaks breaking the rule"
((breaks == 0))
