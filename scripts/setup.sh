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

# Another apt or dpkg (an unattended upgrade, another build's setup) may
# hold the package lock for a while: apt-get then fails at once (exit 100).
# Wait for it, up to LOCK_WAIT seconds (default 10 minutes) from the start
# of this script, saying so, then go on.
lock_wait="${LOCK_WAIT:-600}"
apt_get() {  # apt_get ARGS...: apt-get, retried while another holds the lock
  local errors rc said=""
  errors="$(mktemp)"
  while :; do
    rc=0
    $sudo_cmd apt-get -o DPkg::Lock::Timeout=10 "$@" 2>"$errors" || rc=$?
    if [ "$rc" -eq 0 ] || ! grep -qE 'Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock' "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$rc"
    fi
    if [ "$SECONDS" -ge "$lock_wait" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      echo "setup: another apt or dpkg still holds the package lock after $SECONDS s; run scripts/setup.sh again when it is done" >&2
      return 100
    fi
    [ -n "$said" ] || echo "setup: another apt or dpkg holds the package lock; waiting for it (at most $lock_wait s)" >&2
    said=1
    sleep 5
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
