#!/usr/bin/env bash
# Moving sphere triggers, ours against a peer engine's (Godot 3 with Bullet), measured side by
# side in one run: N sphere triggers of radius 0.5 in a cube sized for about one touching
# neighbour each, every one moved in every physics step, enter and exit counted on both sides.
# Each engine also runs the same movers without physics, whose cost is subtracted to give the
# physics' own share. Runs are interleaved (ours, the peer's, ours, ...) on one pinned core and
# the median of each is shown.
#
#   bench/compare_triggers.sh [--install-peer] [PEER_PROJECT]
#   SIZES="100 1000 10000 100000" RUNS=5 CORE=3 bench/compare_triggers.sh
#
# (after: cmake --preset release && cmake --build --preset release). PEER_PROJECT is the peer's
# workload (a Godot project folder with main.gd), by default $PAWTOWN_PEER_TRIGGERS, else the
# shared folder beside the repository (../shared/anchors/godot-triggers). The peer runs on a
# copy, with its own home: it writes nothing outside a temporary folder. Without godot3-server
# or the project only our side is measured; --install-peer installs godot3-server with apt-get.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
bench="${PAWTOWN_BENCH:-$root/build/release/pawtown_physics_bench}"
if [ "${1:-}" = "--install-peer" ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y godot3-server
  shift
fi
peer="${1:-${PAWTOWN_PEER_TRIGGERS:-$root/../shared/anchors/godot-triggers}}"
read -r -a sizes <<<"${SIZES:-100 1000 10000}"
runs=${RUNS:-3}
core=${CORE:-2}

[ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$core")
have_peer=0
if ! command -v godot3-server > /dev/null; then
  echo "(no godot3-server: bench/compare_triggers.sh --install-peer installs it; our side only)"
elif [ ! -f "$peer/main.gd" ]; then
  echo "(no peer project at $peer: name it to compare; our side only)"
else
  have_peer=1
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cp -r "$peer" "$work/project"
  chmod -R u+w "$work/project"
  mkdir -p "$work/home"
fi

# Milliseconds per step of one of our benchmarks at one size.
ours() {
  "${pin[@]}" "$bench" --benchmark_filter="^$1/$2\$" --benchmark_format=csv 2> /dev/null |
    awk -F, -v name="\"$1/$2\"" '$1 == name { t = $3; u = $5;
      f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "ms") ? 1 : 1e3; printf "%.4f", t * f }'
}

# Milliseconds per frame (one physics step each) of the peer at one size and mode.
theirs() {
  HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home" \
    "${pin[@]}" godot3-server --path "$work/project" -s main.gd --fixed-fps 60 -- --n="$1" --mode="$2" 2>&1 |
    sed -n 's/.*us_per_frame=\([0-9.]*\).*/\1/p' | awk '{ printf "%.4f", $1 / 1000 }'
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-7s %12s %12s %14s %10s' "N" "ours ms" "ours phys ms" "ours ns/coll" "vs N=${sizes[0]}"
[ "$have_peer" = 1 ] && printf ' %12s %12s %10s %10s' "peer ms" "peer phys ms" "ratio" "phys ratio"
printf '\n'
first=""
for n in "${sizes[@]}"; do
  t=() m=() pt=() pm=()
  for ((r = 0; r < runs; r++)); do
    t+=("$(ours BM_MovingTriggers "$n")")
    m+=("$(ours BM_MoversWithoutPhysics "$n")")
    if [ "$have_peer" = 1 ]; then
      pt+=("$(theirs "$n" areas)")
      pm+=("$(theirs "$n" spatial)")
    fi
  done
  tt=$(median "${t[@]}") mm=$(median "${m[@]}")
  per=$(awk -v n="$n" -v t="$tt" -v m="$mm" 'BEGIN { printf "%.1f", (t - m) * 1e6 / n }')
  [ -n "$first" ] || first=$per
  line=$(awk -v n="$n" -v t="$tt" -v m="$mm" -v p="$per" -v f="$first" \
    'BEGIN { printf "%-7d %12.3f %12.3f %14.1f %9.2fx", n, t, t - m, p, p / f }')
  if [ "$have_peer" = 1 ]; then
    ptt=$(median "${pt[@]}") pmm=$(median "${pm[@]}")
    line+=$(awk -v t="$tt" -v m="$mm" -v pt="$ptt" -v pm="$pmm" \
      'BEGIN { printf " %12.3f %12.3f %9.1fx %9.1fx", pt, pt - pm, pt / t, (pt - pm) / (t - m) }')
  fi
  echo "$line"
done
