#!/usr/bin/env bash
# The Debian packages used as a user gets them: unpacked (dpkg-deb -x) into a
# temporary folder away from the build, its lumivex-render and lumivex-live
# asked for their version, its dependencies name FFmpeg's libraries and not
# the ffmpeg program, and the installed lumivex-render renders the
# sample portrait with the installed plugin, which must equal the build
# tree's own render of it. Then each host bridge's package beside it (the
# GStreamer element, the OBS filter, the frei0r module, as built): its files
# where its host looks, its dependencies (its host's libraries and our
# plugin's package, while the plugin's package needs no host's), and the
# GStreamer element and the frei0r module found and run by their hosts
# from the unpacked packages alone.
#
# Usage: scripts/check-deb.sh BUILD [PACKAGE.deb [VERSION]]
#   BUILD    a built Linux build folder (its renderer draws the reference)
#   PACKAGE  the package to check; without it, CPack makes one in BUILD
#   VERSION  the exact version the tools must print (a release's); without
#            it the project version, with or without the commit after it
# Exits non-zero when any check fails.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: check-deb.sh BUILD [PACKAGE.deb [VERSION]]}" && pwd)"
deb="${2:-}"
exact="${3:-}"
version="$(sed -n 's/^project(VandoLumivex VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")"

fail() {
  echo "check-deb: $1" >&2
  exit 1
}

if [ -z "$deb" ]; then
  (cd "$build" && cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1) || {
    tail -n 30 "$build/cpack.log" >&2
    fail "CPack could not make the package (log: $build/cpack.log)"
  }
  deb="$build/cpack/vando-lumivex_${version}_amd64.deb"
fi
[ -f "$deb" ] || fail "no package $deb"
deb="$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")"

work="$(mktemp -d "${TMPDIR:-/tmp}/lumivex-deb-XXXXXX")"
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"

# Clips go through FFmpeg's libraries, found by dpkg-shlibdeps; the ffmpeg
# program is not needed.
fields="$(dpkg-deb -f "$deb" Depends Recommends)"
grep -q 'libavformat' <<<"$fields" || fail "the package does not depend on libavformat: $fields"
if grep -Eq '(^|[ ,:])ffmpeg([ ,(]|$)' <<<"$fields"; then fail "the package asks for the ffmpeg program: $fields"; fi
cp "$repo/samples/astronaut.png" "$work/portrait.png"

# Nothing of the build may lead the installed tools to a plugin.
unset LUMIVEX_PLUGIN
cd "$work"

render="$root/usr/bin/lumivex-render"
live="$root/usr/bin/lumivex-live"
plugin="$root/usr/lib/vando-lumivex/ffgl/VandoLumivex.so"
for f in "$render" "$live" "$plugin" \
  "$root/usr/share/man/man1/lumivex-render.1.gz" "$root/usr/share/man/man1/lumivex-live.1.gz" \
  "$root/usr/share/doc/vando-lumivex/copyright" "$root/usr/share/doc/vando-lumivex/changelog.gz" \
  "$root/usr/share/doc/vando-lumivex/USER-GUIDE.md" "$root/usr/share/doc/vando-lumivex/PARAMETERS.md" \
  "$root/usr/share/doc/vando-lumivex/looks.png" "$root/usr/share/doc/vando-lumivex/astronaut.png"; do
  [ -f "$f" ] || fail "the package has no ${f#"$root"}"
done
# Every file of the package's own folders that its documents name is in
# the package (the 1.0.0 changelog pointed to a README it did not hold).
for doc in usr/share/doc/vando-lumivex/changelog.gz usr/share/doc/vando-lumivex/copyright \
  usr/share/doc/vando-lumivex/USER-GUIDE.md usr/share/doc/vando-lumivex/PARAMETERS.md \
  usr/share/man/man1/lumivex-render.1.gz usr/share/man/man1/lumivex-live.1.gz; do
  # Man pages escape "-" as "\-".
  for named in $(zcat -f "$root/$doc" | sed 's/\\-/-/g' |
    grep -oE '/usr/(share/doc|lib)/vando-lumivex(/[A-Za-z0-9._-]+)*' | sed 's/[.]*$//' | sort -u); do
    [ -e "$root$named" ] || fail "/$doc names $named, which the package does not hold"
  done
done
# Users' documents only: the developer README stays in the source.
[ ! -e "$root/usr/share/doc/vando-lumivex/README.md" ] || fail "the package installs the developer README"
# The pages are dated with the release they ship in: the date of the
# package changelog's entry for the version ("unreleased" without one).
entry_time="$(zcat "$root/usr/share/doc/vando-lumivex/changelog.gz" |
  awk -v v="($version)" '/^vando-lumivex / { inside = ($2 == v) } inside && /^ -- / { sub(/.*>  /, ""); print; exit }')"
page_date=unreleased
[ -z "$entry_time" ] || page_date="$(date -u -d "$entry_time" +%F)"
for page in lumivex-render lumivex-live; do
  header="$(zcat "$root/usr/share/man/man1/$page.1.gz" | sed -n 1p)"
  grep -qF "\"Vando Lumivex $version\"" <<<"$header" ||
    fail "the manual page of $page does not carry version $version"
  grep -qF "\"$page_date\" \"Vando Lumivex" <<<"$header" ||
    fail "the manual page of $page is not dated $page_date, its release's date in the changelog: $header"
done

for tool in "$render" "$live"; do
  printed="$("$tool" --version)"
  if [ -n "$exact" ]; then
    [ "$printed" = "$(basename "$tool") $exact" ] ||
      fail "$(basename "$tool") --version printed \"$printed\", not $exact"
  else
    case "$printed" in
      "$(basename "$tool") $version" | "$(basename "$tool") $version+g"*) ;;
      *) fail "$(basename "$tool") --version printed \"$printed\", not $version" ;;
    esac
  fi
  echo "check-deb: $printed"
done

# The installed plugin, found relative to the installed program. The help
# is read whole first: grep -q stops at the match, and the program writing
# the rest into a closed pipe would fail the pipeline (pipefail).
help_text="$("$render" --help)"
grep -qF "here $plugin;" <<<"$help_text" ||
  fail "the installed lumivex-render does not default to the installed plugin $plugin"

"$render" --quiet portrait.png installed.png --size 160x0 --look "Golden Hour" >/dev/null ||
  fail "the installed lumivex-render could not render the portrait"
"$build/tools/lumivex_render/lumivex-render" --quiet portrait.png built.png --size 160x0 --look "Golden Hour" >/dev/null ||
  fail "the build's lumivex-render could not render the portrait"
cmp -s installed.png built.png || fail "the installed tools draw the portrait unlike the build tree's"
echo "check-deb: $(basename "$deb"): installed tools and plugin work, the portrait matches the build's"

# The bridges' packages, beside the plugin's.
if grep -Eq 'libobs|libgst' <<<"$fields"; then fail "the plugin's package depends on a host's library: $fields"; fi
bridge_deb() { echo "$(dirname "$deb")/vando-lumivex-$1_${version}_amd64.deb"; }
check_bridge() {  # check_bridge COMPONENT BUILT-FILE HOST-LIBRARY FILE...
  local component="$1" built="$2" library="$3" pkg depends f
  shift 3
  pkg="$(bridge_deb "$component")"
  if [ ! -f "$build/$built" ]; then
    echo "check-deb: no $component bridge in this build"
    return 1
  fi
  [ -f "$pkg" ] || fail "no package $(basename "$pkg") for the $component bridge"
  depends="$(dpkg-deb -f "$pkg" Depends)"
  grep -q "vando-lumivex (= $version)" <<<"$depends" || fail "$(basename "$pkg") does not depend on vando-lumivex (= $version): $depends"
  [ -z "$library" ] || grep -q "$library" <<<"$depends" || fail "$(basename "$pkg") does not depend on $library: $depends"
  dpkg-deb -x "$pkg" "$root"
  for f in "$@"; do [ -e "$root/$f" ] || fail "$(basename "$pkg") has no /$f"; done
  for f in copyright changelog.gz; do
    [ -s "$root/usr/share/doc/vando-lumivex-$component/$f" ] || fail "$(basename "$pkg") has no documents' $f"
  done
  echo "check-deb: $(basename "$pkg"): depends on $(sed 's/, /,/g; s/ ([^)]*)//g' <<<"$depends")"
}
# Nothing of the build or of this machine's own folders may lead the hosts
# to a module: only the unpacked packages.
export HOME="$work/home" GST_REGISTRY="$work/registry.bin" GST_GL_WINDOW=egl-device GST_GL_API=opengl3
mkdir -p "$HOME"
unset FFGL_PLUGIN_PATH FREI0R_PATH
if check_bridge gstreamer gstreamer/libgstffgl.so libgstreamer-gl usr/lib/x86_64-linux-gnu/gstreamer-1.0/libgstffgl.so; then
  GST_PLUGIN_PATH="$root/usr/lib/x86_64-linux-gnu/gstreamer-1.0" gst-inspect-1.0 ffgl-vando-lumivex >"$work/inspect.txt" 2>&1 ||
    fail "gst-inspect-1.0 does not find ffgl-vando-lumivex in the unpacked packages: $(tail -3 "$work/inspect.txt")"
  grep -q "golden-hour" "$work/inspect.txt" || fail "ffgl-vando-lumivex lists no looks"
  echo "check-deb: gst-inspect-1.0 finds ffgl-vando-lumivex with its looks"
fi
if check_bridge frei0r frei0r/vando_lumivex.so "" usr/lib/frei0r-1/vando_lumivex.so \
  usr/lib/vando-lumivex/frei0r/vando_lumivex.so usr/share/kdenlive/effects/frei0r_vando_lumivex.xml; then
  # A module that cannot find our plugin passes frames unchanged: the
  # frame must be relit, not just pass.
  relit() {
    local filter=()
    [ -z "${1:-}" ] || filter=(-vf "frei0r=filter_name=vando_lumivex:filter_params=Golden Hour")
    FREI0R_PATH="$root/usr/lib/frei0r-1" ffmpeg -v error -f lavfi -i testsrc2=size=64x48:duration=0.1 \
      "${filter[@]}" -f framemd5 - 2>>"$work/ffmpeg.txt" | grep -v '^#'
  }
  lit="$(relit yes)" || fail "ffmpeg cannot run frei0r vando_lumivex from the unpacked packages: $(tail -3 "$work/ffmpeg.txt")"
  [ -n "$lit" ] && [ "$lit" != "$(relit)" ] ||
    fail "frei0r vando_lumivex from the unpacked packages does not relight the frame: $(tail -3 "$work/ffmpeg.txt")"
  echo "check-deb: ffmpeg relights a clip with the frei0r filter vando_lumivex"
fi
check_bridge obs obs/vando-lumivex-obs.so libobs0 usr/lib/x86_64-linux-gnu/obs-plugins/vando-lumivex-obs.so \
  usr/share/obs/obs-plugins/vando-lumivex-obs/locale/en-US.ini || true
