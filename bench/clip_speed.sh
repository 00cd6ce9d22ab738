#!/usr/bin/env bash
# The renderer's wall time on a clip against a plain ffmpeg transcode of the
# same clip, and the time of a one-frame picture render. Runs alternate
# (ffmpeg, a static look, Underwater, ffmpeg, ...) so a machine shared with
# other work slows all of them alike; the medians and their spreads are
# printed, and the two ratios the renderer is held to.
#
#   bench/clip_speed.sh [BUILD_DIR] [ROUNDS]     (default: build, 5)
#
# Needs the ffmpeg program (to make the clip and for the reference run);
# lumivex-render itself does not.
set -euo pipefail

build=${1:-build}
rounds=${2:-5}
render="$build/tools/lumivex_render/lumivex-render"
[ -x "$render" ] || render=$(find "$build" -name lumivex-render -type f -perm -u+x | head -1)
[ -x "$render" ] || { echo "no lumivex-render under $build" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clip="$work/in.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
  -f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$clip"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=1:duration=1 -frames:v 1 "$work/still.png"

seconds() {  # wall seconds of the command
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

declare -a plain static water still
for ((i = 0; i < rounds; i++)); do
  plain+=("$(seconds ffmpeg -v error -y -i "$clip" -c:v libx264 -c:a copy "$work/plain.mp4")")
  static+=("$(seconds "$render" --quiet --look "High Key" "$clip" "$work/static.mp4")")
  water+=("$(seconds "$render" --quiet --look Underwater "$clip" "$work/water.mp4")")
  still+=("$(seconds "$render" --quiet --look Underwater "$work/still.png" "$work/still-out.png")")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
spread() { printf '%s\n' "$@" | sort -g | awk 'NR==1{lo=$1} {hi=$1} END {printf "%.2f-%.2f", lo, hi}'; }

p=$(median "${plain[@]}")
s=$(median "${static[@]}")
w=$(median "${water[@]}")
f=$(median "${still[@]}")
printf '%-34s %8s  %s\n' "run ($rounds rounds, 1280x720 30 fps 10 s)" "median s" "range"
printf '%-34s %8.2f  %s\n' "ffmpeg -c:v libx264 -c:a copy" "$p" "$(spread "${plain[@]}")"
printf '%-34s %8.2f  %s\n' "lumivex-render, High Key" "$s" "$(spread "${static[@]}")"
printf '%-34s %8.2f  %s\n' "lumivex-render, Underwater" "$w" "$(spread "${water[@]}")"
printf '%-34s %8.2f  %s\n' "one-frame picture render" "$f" "$(spread "${still[@]}")"
printf 'ratio static     %.2f  (target <= 1.3)\n' "$(echo "$s / $p" | bc -l)"
printf 'ratio Underwater %.2f  (target <= 1.6)\n' "$(echo "$w / $p" | bc -l)"
