#!/usr/bin/env bash
# The frei0r module in ffmpeg against lumivex-render on the same clip and
# settings: a 10 s 1280x720 30 fps clip, encoded the same way by both
# (libx264, sound copied), one look static ("High Key") and one animated
# ("Underwater"). Runs alternate (ffmpeg with the filter, the renderer,
# ...) so a machine shared with other work slows both alike; each run's
# wall and CPU seconds are printed, then the ratios frei0r / renderer
# (the target: at most 1.3).
#
#   bench/frei0r_speed.sh [BUILD_DIR] [ROUNDS]   (default: build, 1)
#
# FRAME_SPEED_CPUS=0,1 runs every timed command on those CPUs only (taskset).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
rounds=${2:-1}
render="$build/tools/lumivex_render/lumivex-render"
[ -x "$render" ] || { echo "no lumivex-render in $build" >&2; exit 2; }
[ -f "$build/frei0r/vando_lumivex.so" ] || { echo "no frei0r/vando_lumivex.so in $build" >&2; exit 2; }
export FREI0R_PATH="$build/frei0r"
pin=()
[ -z "${FRAME_SPEED_CPUS:-}" ] || pin=(taskset -c "$FRAME_SPEED_CPUS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clip="$work/in.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
  -f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$clip"

source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"

[ -z "${FRAME_SPEED_CPUS:-}" ] || echo "on CPUs $FRAME_SPEED_CPUS only"
printf '%-6s %-12s %-34s %8s %8s\n' round look run wall_s cpu_s
for ((i = 1; i <= rounds; i++)); do
  for look in "High Key" "Underwater"; do
    read -r fw fc <<<"$(measure ffmpeg -v error -y -i "$clip" \
      -vf "frei0r=filter_name=vando_lumivex:filter_params=$look" -c:v libx264 -c:a copy "$work/frei0r.mp4")"
    read -r rw rc <<<"$(measure "$render" --quiet --look "$look" "$clip" "$work/render.mp4")"
    printf '%-6s %-12s %-34s %8s %8s\n' "$i" "$look" "ffmpeg -vf frei0r=vando_lumivex" "$fw" "$fc"
    printf '%-6s %-12s %-34s %8s %8s\n' "$i" "$look" "lumivex-render" "$rw" "$rc"
    printf '%-6s %-12s ratio frei0r / renderer %.2f (cpu %.2f; target <= 1.3)\n' "$i" "$look" \
      "$(echo "$fw / $rw" | bc -l)" "$(echo "$fc / $rc" | bc -l)"
  done
done
