#!/usr/bin/env bash
# Moving sphere triggers, ours against a peer engine's (Godot 3 with Bullet), measured side by
# side in one run: N sphere triggers of radius 0.5 in a cube sized for about one touching
# neighbour each, every one moved in every physics step, enter and exit counted on both sides.
# Each engine also runs the same movers without physics, whose cost is subtracted to give the
# physics' own share.
#
#   bench/compare_triggers.sh [PEER_PROJECT]   (after: cmake --preset release && cmake --build --preset release)
#
# PEER_PROJECT is the peer's workload (a Godot project folder with main.gd), by default
# $PAWTOWN_PEER_TRIGGERS. Without godot3-server or the project only our side is measured.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${PAWTOWN_BENCH:-$here/../build/release/pawtown_physics_bench}"
peer="${1:-${PAWTOWN_PEER_TRIGGERS:-}}"
sizes=(100 1000 10000)

[ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
have_peer=0
if command -v godot3-server > /dev/null && [ -n "$peer" ] && [ -f "$peer/main.gd" ]; then
  have_peer=1
  # The peer runs on a copy, with its own home: it writes nothing outside the temporary folder.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cp -r "$peer" "$work/project"
  mkdir -p "$work/home"
fi

# Milliseconds per step of one of our benchmarks at one size.
ours() {
  "$bench" --benchmark_filter="^$1/$2\$" --benchmark_format=csv 2> /dev/null |
    awk -F, -v name="\"$1/$2\"" '$1 == name { t = $3; u = $5;
      f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "ms") ? 1 : 1e3; printf "%.4f", t * f }'
}

# Milliseconds per frame (one physics step each) of the peer at one size and mode.
theirs() {
  HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    godot3-server --path "$work/project" -s main.gd --fixed-fps 60 -- --n="$1" --mode="$2" 2>&1 |
    sed -n 's/.*us_per_frame=\([0-9.]*\).*/\1/p' | awk '{ printf "%.4f", $1 / 1000 }'
}

printf '%-7s %12s %12s %14s' "N" "ours ms" "ours phys ms" "ours us/coll"
[ "$have_peer" = 1 ] && printf ' %12s %12s %10s %10s' "peer ms" "peer phys ms" "ratio" "phys ratio"
printf '\n'
for n in "${sizes[@]}"; do
  t=$(ours BM_MovingTriggers "$n")
  m=$(ours BM_MoversWithoutPhysics "$n")
  line=$(awk -v n="$n" -v t="$t" -v m="$m" \
    'BEGIN { printf "%-7d %12.3f %12.3f %14.3f", n, t, t - m, (t - m) * 1000 / n }')
  if [ "$have_peer" = 1 ]; then
    pt=$(theirs "$n" areas)
    pm=$(theirs "$n" spatial)
    line+=$(awk -v t="$t" -v m="$m" -v pt="$pt" -v pm="$pm" \
      'BEGIN { printf " %12.3f %12.3f %9.1fx %9.1fx", pt, pt - pm, pt / t, (pt - pm) / (t - m) }')
  fi
  echo "$line"
done
[ "$have_peer" = 1 ] || echo "(no peer: install godot3-server and name its project to compare)"
