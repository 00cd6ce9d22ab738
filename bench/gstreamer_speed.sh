#!/usr/bin/env bash
# What the GStreamer element costs per 1280x720 frame: the same pipeline
# without the element, with a pass-through FFGL module (the probe effect at
# its defaults: one full-screen pass) and with ours (its default look), run
# in turn in each round. A frame's cost is the difference between a run of
# 330 buffers and one of 30, over 300: the pipeline's start and the shader
# compiles drop out.
#
#   bench/gstreamer_speed.sh [BUILD_DIR] [ROUNDS]   (default: build, 3)
#
# GST_SPEED_CPUS=0,1 holds every run to those CPUs (taskset), to stand for
# a two-core machine on a bigger one. Needs gst-launch-1.0 and the build's
# plugin (build/gstreamer) and test modules (build/test-modules).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
rounds=${2:-3}
pin=()
[ -z "${GST_SPEED_CPUS:-}" ] || pin=(taskset -c "$GST_SPEED_CPUS")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GST_PLUGIN_PATH="$build/gstreamer" FFGL_PLUGIN_PATH="$build/test-modules"
export GST_REGISTRY="$work/registry.bin" GST_GL_WINDOW=egl-device GST_GL_API=opengl3

declare -A elements=([none]="" [passthrough]="ffgl-probe-effect !" [lumivex]="ffgl-vando-lumivex !")
order=(none passthrough lumivex)

seconds() {  # seconds for N buffers through variant V
  local start end
  start=$(date +%s.%N)
  "${pin[@]}" gst-launch-1.0 -q videotestsrc num-buffers="$2" pattern=ball ! \
    video/x-raw,format=RGBA,width=1280,height=720,framerate=30/1 ! glupload ! ${elements[$1]} \
    gldownload ! fakesink sync=false > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

gst-inspect-1.0 ffgl-vando-lumivex > /dev/null  # the registry, once
declare -A results
for ((r = 1; r <= rounds; r++)); do
  for v in "${order[@]}"; do
    short=$(seconds "$v" 30)
    long=$(seconds "$v" 330)
    ms=$(echo "($long - $short) / 300 * 1000" | bc -l)
    results[$v]+="$ms "
    printf 'round %d  %-12s %6.2f ms a frame\n' "$r" "$v" "$ms"
  done
done
median() { tr ' ' '\n' <<< "$1" | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo
for v in "${order[@]}"; do
  m=$(median "${results[$v]}")
  printf '%-12s median %6.2f ms a frame (%5.1f frames a second)\n' "$v" "$m" "$(echo "1000 / $m" | bc -l)"
done
