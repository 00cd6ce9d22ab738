#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libglew-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev libbenchmark-dev
  libpng-dev libjpeg-dev
  libglfw3-dev libimgui-dev nlohmann-json3-dev
  clang libclang-rt-14-dev
  libavformat-dev libavcodec-dev libavfilter-dev libavdevice-dev
  libswscale-dev libswresample-dev libavutil-dev ffmpeg ffmpeg-doc
  g++-mingw-w64-x86-64-posix wine64 xvfb xauth xdotool libx11-dev
  liblo-dev liblo-tools
  gstreamer1.0-tools gstreamer1.0-gl gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  frei0r-plugins-dev frei0r-plugins melt
  obs-studio libobs-dev python3-websocket
  git dpkg-dev lintian zip unzip xz-utils python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
