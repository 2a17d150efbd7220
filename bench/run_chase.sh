#!/usr/bin/env bash
# The chase benchmark beside its peer: N enemies chasing a player over a 200 x 200 navigation
# mesh, on our engine and the same workload on Godot 3 (godot3-server), measured side by side
# in one session: runs interleaved (ours, the peer's, ours, ...) on one pinned core, the median
# of each side, its steps per second and its peak memory, and the ratios.
#
#   bench/run_chase.sh [--install-peer]          # N = 100, 1000, 10000; 300 steps each
#   NS="1000" STEPS=600 RUNS=5 bench/run_chase.sh
#
# Like for like: the peer asks for every chasing enemy's full path every step, so ours runs
# with --full-path (MODE="" measures our corridor steering instead: a different workload).
# The peer's project is looked for in the shared folder beside the repository
# (../shared/anchors/godot-chase), or where GODOT_CHASE says; it is copied to a temporary folder
# with a home of its own before it runs, so nothing is written into it or the user's home.
# Without godot3-server only our side is measured: --install-peer installs it with apt-get.
# CORE picks the core (default 2); PEER_STEPS_10000 shortens the peer's slowest runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ns=${NS:-"100 1000 10000"}
steps=${STEPS:-300}
runs=${RUNS:-3}
core=${CORE:-2}
mode=${MODE---full-path}
peer_steps_10000=${PEER_STEPS_10000:-90}
peer=${GODOT_CHASE:-$root/../shared/anchors/godot-chase}

if [ "${1:-}" = "--install-peer" ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y godot3-server
elif [ $# -gt 0 ]; then
  echo "usage: bench/run_chase.sh [--install-peer]" >&2
  exit 2
fi

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j4 --target pawtown_chase >/dev/null
ours=build/release/pawtown_chase

pin=()
command -v taskset >/dev/null && pin=(taskset -c "$core")
timed=()
[ -x /usr/bin/time ] && timed=(/usr/bin/time -f "maxrss_kb=%M")

godot=""
if ! command -v godot3-server >/dev/null; then
  echo "run_chase: no godot3-server (bench/run_chase.sh --install-peer installs it): our figures only"
elif [ ! -f "$peer/main.gd" ]; then
  echo "run_chase: no peer project at $peer (set GODOT_CHASE): our figures only"
else
  godot=$(command -v godot3-server)
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp -r "$peer" "$scratch/chase"
  chmod -R u+w "$scratch/chase"
  mkdir -p "$scratch/home"
fi

field() {  # field NAME LINE: the value of NAME=... in a line of figures
  sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"
}
median() {  # the median of the numbers given
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for n in $ns; do
  rates=() mems=() peer_rates=() peer_mems=()
  peer_steps=$steps
  [ "$n" -ge 10000 ] && peer_steps=$peer_steps_10000
  for ((r = 0; r < runs; r++)); do
    # shellcheck disable=SC2086
    out=$("${timed[@]}" "${pin[@]}" "$ours" --n="$n" --steps="$steps" --lose=100000 $mode 2>&1)
    line=$(grep '^pawtown ' <<<"$out")
    [ "$r" -eq 0 ] && echo "$line"
    rates+=("$(field steps_per_s "$line")")
    mems+=("$(sed -n 's/^maxrss_kb=//p' <<<"$out")")
    [ -n "$godot" ] || continue
    out=$(HOME="$scratch/home" XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" \
      "${timed[@]}" "${pin[@]}" "$godot" --path "$scratch/chase" -s main.gd --fixed-fps 30 -- \
      --n="$n" --steps="$peer_steps" --lose=100000 2>&1 || true)
    peer_line=$(grep '^godot3 ' <<<"$out" || true)
    if [ -z "$peer_line" ]; then
      echo "run_chase: the peer printed no figures for n=$n"
      continue
    fi
    [ "$r" -eq 0 ] && echo "$peer_line"
    # From the peer's steps and wall time: its real-time factor is printed too coarsely.
    peer_rates+=("$(awk -v s="$(field steps "$peer_line")" -v w="$(field wall_s "$peer_line")" 'BEGIN { print s / w }')")
    peer_mems+=("$(sed -n 's/^maxrss_kb=//p' <<<"$out")")
  done
  a=$(median "${rates[@]}")
  ma=$(median "${mems[@]:-0}")
  if [ ${#peer_rates[@]} -eq 0 ]; then
    echo "median n=$n runs=$runs ours_steps_per_s=$a ours_maxrss_kb=$ma"
    continue
  fi
  b=$(median "${peer_rates[@]}")
  mb=$(median "${peer_mems[@]:-0}")
  awk -v n="$n" -v r="$runs" -v a="$a" -v b="$b" -v ma="$ma" -v mb="$mb" 'BEGIN {
    printf "median n=%d runs=%d ours_steps_per_s=%.1f peer_steps_per_s=%.2f ratio=%.1fx", n, r, a, b, a / b
    if (ma > 0 && mb > 0) printf " ours_maxrss_kb=%d peer_maxrss_kb=%d memory_ratio=%.2f", ma, mb, ma / mb
    printf "\n" }'
done
