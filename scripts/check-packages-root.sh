#!/usr/bin/env bash
# Each Debian package installed alone, as a user installs it, into a copy of
# a minimal Debian 12 root (debootstrap --variant=minbase bookworm): apt
# pulls what it depends on (a bridge's package is given the plugin's
# package beside it, which is not in Debian's archive), its host then finds
# it, and removing and purging it (and what apt pulled for it) leaves
# nothing of ours behind.
#   vando-lumivex            lumivex-render relights the sample portrait
#   vando-lumivex-gstreamer  gst-inspect-1.0 lists ffgl-vando-lumivex
#   vando-lumivex-frei0r     ffmpeg relights a clip with frei0r vando_lumivex
#   vando-lumivex-obs        OBS Studio's log says the filter's module loaded
# The host programs themselves (gstreamer1.0-tools, ffmpeg, xvfb for OBS)
# are installed beside the package, as a user of that host has them.
#
# Usage (as root; needs network to the Debian mirror the root was made from):
#   debootstrap --variant=minbase bookworm ROOT http://deb.debian.org/debian   # once
#   scripts/check-packages-root.sh ROOT DIST [PACKAGE...]
# DIST holds the .deb files (a release's dist/).
set -euo pipefail
base="$(cd "${1:?usage: check-packages-root.sh ROOT DIST [PACKAGE...]}" && pwd)"
dist="$(cd "${2:?usage: check-packages-root.sh ROOT DIST [PACKAGE...]}" && pwd)"
shift 2
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(vando-lumivex vando-lumivex-gstreamer vando-lumivex-frei0r vando-lumivex-obs)
[ "$(id -u)" -eq 0 ] || { echo "check-packages-root: run as root (chroot)" >&2; exit 2; }

say() { echo "check-packages-root: $*"; }
fail() {
  echo "check-packages-root: $*" >&2
  exit 1
}
# Files of ours anywhere in the root (names only: our files say who they are).
ours() { (cd "$1" && find usr etc var -xdev \( -iname '*lumivex*' -o -iname '*ffgl*' \) 2>/dev/null | sort); }

for package in "${packages[@]}"; do
  deb="$(ls "$dist/${package}"_*_amd64.deb 2>/dev/null | head -1)"
  [ -f "$deb" ] || fail "no ${package}_*_amd64.deb in $dist"
  root="$(mktemp -d /tmp/lumivex-root-XXXXXX)"
  cp -a "$base/." "$root/"
  mount --bind /proc "$root/proc"
  cleanup() { umount "$root/proc" 2>/dev/null || true; rm -rf "$root"; }
  trap cleanup EXIT
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  cp "$deb" "$root/tmp/"
  debs=("/tmp/$(basename "$deb")")
  if [ "$package" != vando-lumivex ]; then
    main="$(ls "$dist"/vando-lumivex_*_amd64.deb | head -1)"
    cp "$main" "$root/tmp/"
    debs+=("/tmp/$(basename "$main")")
  fi
  cp "$(dirname "${BASH_SOURCE[0]}")/../samples/astronaut.png" "$root/tmp/portrait.png"
  in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
  before="$(ours "$root")"
  in_root apt-get update -qq
  say "$package: apt install ${debs[*]#/tmp/}"
  in_root apt-get install -y -qq "${debs[@]}" >"$root.install.log" 2>&1 ||
    { tail -20 "$root.install.log"; fail "$package does not install alone"; }
  pulled="$(in_root dpkg-query -W -f='${Package}\n' | sort)"
  case "$package" in
    vando-lumivex)
      in_root lumivex-render --version
      in_root lumivex-render --quiet /tmp/portrait.png /tmp/lit.png --look "Golden Hour" ||
        fail "the installed lumivex-render cannot relight the portrait"
      for other in libgstreamer1.0-0 libobs0; do
        grep -qx "$other" <<<"$pulled" && fail "installing vando-lumivex pulled $other"
      done
      say "vando-lumivex: lumivex-render relit the portrait; no GStreamer, no OBS pulled"
      ;;
    vando-lumivex-gstreamer)
      in_root apt-get install -y -qq gstreamer1.0-tools >/dev/null
      # Read whole: grep -q would stop at the match and break the pipe.
      inspect="$(in_root env GST_GL_WINDOW=egl-device gst-inspect-1.0 ffgl-vando-lumivex 2>&1)" || true
      grep -q golden-hour <<<"$inspect" || fail "gst-inspect-1.0 does not list ffgl-vando-lumivex: $inspect"
      grep -qx libobs0 <<<"$pulled" && fail "installing vando-lumivex-gstreamer pulled libobs0"
      say "vando-lumivex-gstreamer: gst-inspect-1.0 lists ffgl-vando-lumivex"
      ;;
    vando-lumivex-frei0r)
      in_root apt-get install -y -qq ffmpeg >/dev/null
      lit="$(in_root ffmpeg -v error -f lavfi -i testsrc2=size=64x48:duration=0.1 \
        -vf "frei0r=filter_name=vando_lumivex:filter_params=Golden Hour" -f framemd5 - | grep -v '^#')" ||
        fail "ffmpeg cannot run frei0r vando_lumivex"
      plain="$(in_root ffmpeg -v error -f lavfi -i testsrc2=size=64x48:duration=0.1 -f framemd5 - | grep -v '^#')"
      [ "$lit" != "$plain" ] || fail "frei0r vando_lumivex passed the frames unchanged"
      say "vando-lumivex-frei0r: ffmpeg relights a clip with frei0r vando_lumivex"
      ;;
    vando-lumivex-obs)
      in_root apt-get install -y -qq xvfb xauth >/dev/null
      in_root mkdir -p /root/.config/obs-studio
      printf '[General]\nFirstRun=true\n' >"$root/root/.config/obs-studio/global.ini"
      in_root timeout 25 xvfb-run -a obs --multi --disable-missing-files-check >"$root.obs.log" 2>&1 || true
      log="$(cat "$root"/root/.config/obs-studio/logs/*.txt 2>/dev/null || true)"
      grep -q "vando-lumivex-obs" <<<"$log" || { tail -30 "$root.obs.log"; fail "OBS's log does not name vando-lumivex-obs"; }
      grep -iE "failed to load.*vando-lumivex-obs" <<<"$log" && fail "OBS could not load vando-lumivex-obs"
      say "vando-lumivex-obs: OBS Studio's log: $(grep -m1 'vando-lumivex-obs' <<<"$log" | sed 's/^[0-9:.]* //')"
      ;;
  esac
  in_root apt-get purge -y -qq "$package" vando-lumivex >/dev/null
  in_root apt-get autoremove --purge -y -qq >/dev/null
  left="$(comm -13 <(echo "$before") <(ours "$root"))"
  [ -z "$left" ] || fail "purging $package left: $left"
  say "$package: removed and purged, nothing of ours left"
  cleanup
  trap - EXIT
  rm -f "$root.install.log" "$root.obs.log"
done
