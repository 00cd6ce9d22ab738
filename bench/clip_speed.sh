#!/usr/bin/env bash
# The renderer's wall time on a clip against a plain ffmpeg transcode of the
# same clip, and the time of a one-frame picture render. Runs alternate
# (ffmpeg, a static look, Underwater, ffmpeg, ...) so a machine shared with
# other work slows all of them alike; the medians and their spreads are
# printed, and the two ratios the renderer is held to.
#
#   bench/clip_speed.sh [BUILD_DIR] [ROUNDS] [OTHER_BUILD_DIR]   (default: build, 5)
#
# With OTHER_BUILD_DIR (another build, e.g. of an older commit) its renderer
# runs in the same rounds too, so the two are compared under the same load.
# Besides the medians of each run, the ratios are given as the median of
# each round's own ratio: on a shared machine the load changes from minute
# to minute, and a round's runs share it.
#
# CLIP_SPEED_CPUS=0,1 runs every timed command (ffmpeg too) on those CPUs
# only (taskset), e.g. to stand for a two-core machine on a bigger one.
# Each run's CPU seconds (user + system, all its threads) are printed
# beside its wall time: on few cores the wall time follows the CPU time,
# and the CPU time is less disturbed by other work on the machine.
#
# Needs the ffmpeg program (to make the clip and for the reference run);
# lumivex-render itself does not.
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
other=${3:-}
renderer_in() {
  local r="$1/tools/lumivex_render/lumivex-render"
  [ -x "$r" ] || r=$(find "$1" -name lumivex-render -type f -perm -u+x | head -1)
  [ -x "$r" ] || { echo "no lumivex-render under $1" >&2; exit 2; }
  echo "$r"
}
render=$(renderer_in "$build")
[ -z "$other" ] || render_other=$(renderer_in "$other")
pin=()
[ -z "${CLIP_SPEED_CPUS:-}" ] || pin=(taskset -c "$CLIP_SPEED_CPUS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clip="$work/in.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
  -f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$clip"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=1:duration=1 -frames:v 1 "$work/still.png"

source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"

declare -a plain static water still ratio_static ratio_water ostatic owater ostill oratio_static oratio_water
declare -a cplain cstatic cwater cstill costatic cowater costill
for ((i = 0; i < rounds; i++)); do
  read -r p1 pc <<<"$(measure ffmpeg -v error -y -i "$clip" -c:v libx264 -c:a copy "$work/plain.mp4")"
  read -r s1 sc <<<"$(measure "$render" --quiet --look "High Key" "$clip" "$work/static.mp4")"
  read -r w1 wc <<<"$(measure "$render" --quiet --look Underwater "$clip" "$work/water.mp4")"
  read -r f1 fc <<<"$(measure "$render" --quiet --look Underwater "$work/still.png" "$work/still-out.png")"
  plain+=("$p1") static+=("$s1") water+=("$w1") still+=("$f1")
  cplain+=("$pc") cstatic+=("$sc") cwater+=("$wc") cstill+=("$fc")
  ratio_static+=("$(echo "$s1 / $p1" | bc -l)") ratio_water+=("$(echo "$w1 / $p1" | bc -l)")
  if [ -n "$other" ]; then
    read -r s2 sc2 <<<"$(measure "$render_other" --quiet --look "High Key" "$clip" "$work/static.mp4")"
    read -r w2 wc2 <<<"$(measure "$render_other" --quiet --look Underwater "$clip" "$work/water.mp4")"
    read -r f2 fc2 <<<"$(measure "$render_other" --quiet --look Underwater "$work/still.png" "$work/still-out.png")"
    ostatic+=("$s2") owater+=("$w2") ostill+=("$f2")
    costatic+=("$sc2") cowater+=("$wc2") costill+=("$fc2")
    oratio_static+=("$(echo "$s2 / $p1" | bc -l)") oratio_water+=("$(echo "$w2 / $p1" | bc -l)")
  fi
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
spread() { printf '%s\n' "$@" | sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%.2f-%.2f", lo, hi}'; }
row() {  # LABEL, then the name of the wall times' array and of the CPU times' array
  local -n walls=$2 cpus=$3
  printf '%-40s %8.2f  %-11s %6.2f\n' "$1" "$(median "${walls[@]}")" "$(spread "${walls[@]}")" "$(median "${cpus[@]}")"
}

p=$(median "${plain[@]}")
s=$(median "${static[@]}")
w=$(median "${water[@]}")
[ -z "${CLIP_SPEED_CPUS:-}" ] || echo "on CPUs $CLIP_SPEED_CPUS only"
printf '%-40s %8s  %-11s %6s\n' "run ($rounds rounds, 1280x720 30 fps 10 s)" "median s" "range" "cpu s"
row "ffmpeg -c:v libx264 -c:a copy" plain cplain
row "lumivex-render, High Key" static cstatic
row "lumivex-render, Underwater" water cwater
row "one-frame picture render" still cstill
if [ -n "$other" ]; then
  row "$other: High Key" ostatic costatic
  row "$other: Underwater" owater cowater
  row "$other: one-frame picture render" ostill costill
fi
printf 'ratio static     %.2f  (median of the rounds %.2f, range %s; target <= 1.3)\n' "$(echo "$s / $p" | bc -l)" \
  "$(median "${ratio_static[@]}")" "$(spread "${ratio_static[@]}")"
printf 'ratio Underwater %.2f  (median of the rounds %.2f, range %s; target <= 1.6)\n' "$(echo "$w / $p" | bc -l)" \
  "$(median "${ratio_water[@]}")" "$(spread "${ratio_water[@]}")"
if [ -n "$other" ]; then
  printf '%s: ratio static %.2f, Underwater %.2f (medians of the rounds)\n' "$other" \
    "$(median "${oratio_static[@]}")" "$(median "${oratio_water[@]}")"
fi
