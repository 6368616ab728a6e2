#!/usr/bin/env bash
# docs/fleet.md's Prometheus files, as they are written: each code line
# "# /etc/prometheus/NAME" begins a file that runs to the next such line or
# the end of the block. promtool must accept the configuration (with its
# rule file) and the rules.
#   tests/docs_prometheus_example_test.sh FLEET_MD PROMTOOL
set -euo pipefail
doc=$1
promtool=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk -v dir="$tmp" '
  /^    # \/etc\/prometheus\/[^ ]+/ { name = substr($2, 17); sub(/:$/, "", name); file = dir "/" name; next }
  file && /^    / { print substr($0, 5) > file; next }
  file && /^$/ { print "" > file; next }
  file { file = "" }
' "$doc"
for f in prometheus.yml r94-targets.yml r94.rules.yml; do
  [ -s "$tmp/$f" ] || { echo "docs/fleet.md has no /etc/prometheus/$f"; exit 1; }
done
sed -i "s|/etc/prometheus/|$tmp/|g" "$tmp/prometheus.yml"
touch "$tmp/r94-view.token"
"$promtool" check config "$tmp/prometheus.yml"
"$promtool" check rules "$tmp/r94.rules.yml"
echo "docs/fleet.md's Prometheus files: accepted"
