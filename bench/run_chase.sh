#!/usr/bin/env bash
# The chase benchmark beside its peer: N enemies chasing a player over a 200 x 200 navigation
# mesh, on our engine and, when godot3-server is installed, the same workload on Godot 3.
# Prints both lines and the ratio of steps per second, measured side by side in one session.
#
#   bench/run_chase.sh                      # N = 100, 1000, 10000; 300 steps each
#   NS="1000" STEPS=600 bench/run_chase.sh
#
# GODOT_CHASE names the peer's project folder (copied to a temporary folder before it runs,
# so nothing is written into it); PEER_STEPS_10000 shortens the peer's slowest run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ns=${NS:-"100 1000 10000"}
steps=${STEPS:-300}
peer_steps_10000=${PEER_STEPS_10000:-90}
peer=${GODOT_CHASE:-/work/shared/anchors/godot-chase}

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target pawtown_chase >/dev/null
ours=build/release/pawtown_chase

godot=""
if command -v godot3-server >/dev/null && [ -f "$peer/main.gd" ]; then
  godot=$(command -v godot3-server)
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp -r "$peer" "$scratch/chase"
  chmod -R u+w "$scratch/chase"
else
  echo "run_chase: godot3-server or the peer project ($peer) is missing: our figures only"
fi

field() {  # field NAME LINE: the value of NAME=... in a line of figures
  sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"
}

for n in $ns; do
  line=$("$ours" --n="$n" --steps="$steps" --lose=100000)
  echo "$line"
  [ -n "$godot" ] || continue
  peer_steps=$steps
  [ "$n" -ge 10000 ] && peer_steps=$peer_steps_10000
  peer_line=$("$godot" --path "$scratch/chase" -s main.gd --fixed-fps 30 -- \
    --n="$n" --steps="$peer_steps" --lose=100000 2>/dev/null | grep '^godot3 ' || true)
  if [ -z "$peer_line" ]; then
    echo "run_chase: the peer printed no figures for n=$n"
    continue
  fi
  echo "$peer_line"
  ours_rate=$(field steps_per_s "$line")
  # From the peer's steps and wall time: its real-time factor is printed too coarsely.
  peer_rate=$(awk -v s="$(field steps "$peer_line")" -v w="$(field wall_s "$peer_line")" \
    'BEGIN { print s / w }')
  awk -v n="$n" -v a="$ours_rate" -v b="$peer_rate" \
    'BEGIN { printf "ratio n=%d ours_steps_per_s=%.1f peer_steps_per_s=%.2f ratio=%.1fx\n", n, a, b, a / b }'
done
