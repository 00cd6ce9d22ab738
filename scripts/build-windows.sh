#!/usr/bin/env bash
# Cross-builds the Windows x64 plugin VandoLumivex.dll with mingw-w64.
#
# GLEW has no mingw package in Debian, so it is built here as a static library
# from the source of Debian's own `glew` package. apt is given a private
# deb-src list and private state folders through its command-line options, so
# the machine's apt configuration is left as it was.
#
# Usage: scripts/build-windows.sh [build folder]   (default: build-win)
# Environment: BUILD_TYPE (default Release), JOBS (default 2), LUMIVEX_RELEASE
# (ON: the version text is the project version alone; scripts/release.sh).
# Result: <build folder>/VandoLumivex.dll
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/windows-build-folder.sh"
build_type="${BUILD_TYPE:-Release}"
triplet=x86_64-w64-mingw32

cc="$(command -v $triplet-gcc-posix || command -v $triplet-gcc || true)"
cxx="$(command -v $triplet-g++-posix || command -v $triplet-g++ || true)"
if [ -z "$cc" ] || [ -z "$cxx" ]; then
  echo "build-windows: the mingw-w64 cross compiler is missing; run scripts/setup.sh" >&2
  exit 1
fi

# --- GLEW from Debian's source package, as a static library -----------------
glew="$build/glew"
glew_lib="$glew/lib/libglew32.a"
glew_inc="$glew/include"

private_sources() {
  # deb-src twins of the machine's own Debian entries for its release, so the
  # source comes from the same mirror (and snapshot) as its binary packages.
  local codename list
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  list="$1"
  : >"$list"
  if [ -n "$codename" ]; then
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk -v c="$codename" '
        $1 == "deb" {
          i = 2
          if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          if ($(i + 1) == c) { $1 = "deb-src"; print }
        }' "$f" >>"$list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v c="$codename" '
        function flush() {
          if (n && types ~ /(^|[ \t])deb([ \t]|$)/ && suites ~ ("(^|[ \t])" c "([ \t]|$)") && enabled != "no") {
            uri = uris; sub(/[ \t].*/, "", uri)
            line = "deb-src"
            if (signed != "") line = line " [signed-by=" signed "]"
            print line, uri, c, comps
          }
          n = 0; types = suites = uris = comps = signed = enabled = ""
        }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        {
          n++
          key = tolower($1); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
          if (key == "types:") types = val
          else if (key == "suites:") suites = val
          else if (key == "uris:") uris = val
          else if (key == "components:") comps = val
          else if (key == "signed-by:") signed = val
          else if (key == "enabled:") enabled = tolower(val)
        }
        END { flush() }' "$f" >>"$list"
    done
  fi
  if [ ! -s "$list" ]; then
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian ${codename:-bookworm} main" >"$list"
  fi
}

if [ ! -f "$glew_lib" ] || [ ! -f "$glew_inc/GL/glew.h" ]; then
  apt_dir="$glew/apt"
  rm -rf "$glew/src"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$glew/src"
  private_sources "$apt_dir/sources.list"
  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
  )
  # As root apt would hand the download to its _apt user, which may not be
  # allowed into this folder.
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")
  echo "build-windows: fetching GLEW's Debian source"
  apt-get "${apt_opts[@]}" -qq update
  (cd "$glew/src" && apt-get "${apt_opts[@]}" -qq source glew >/dev/null)
  glew_src="$(find "$glew/src" -mindepth 1 -maxdepth 1 -type d -name 'glew-*' | head -n1)"
  if [ -z "$glew_src" ] || [ ! -f "$glew_src/src/glew.c" ]; then
    echo "build-windows: GLEW's source did not unpack as expected" >&2
    exit 1
  fi
  echo "build-windows: building static GLEW from $(basename "$glew_src")"
  mkdir -p "$glew/lib" "$glew/obj"
  # The same definitions GLEW's own makefile uses for its static library.
  "$cc" -O2 -DGLEW_NO_GLU -DGLEW_STATIC -I"$glew_src/include" -c "$glew_src/src/glew.c" -o "$glew/obj/glew.o"
  rm -f "$glew_lib.tmp"
  $triplet-ar rcs "$glew_lib.tmp" "$glew/obj/glew.o"
  rm -rf "$glew_inc"
  mkdir -p "$glew_inc"
  cp -r "$glew_src/include/GL" "$glew_inc/"
  mv "$glew_lib.tmp" "$glew_lib"
fi

# --- The plugin ---------------------------------------------------------------
cmake -S "$repo" -B "$build/cmake" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="$build_type" ${LUMIVEX_RELEASE:+-DLUMIVEX_RELEASE="$LUMIVEX_RELEASE"} \
  -DGLEW_STATIC_LIBRARY="$glew_lib" \
  -DGLEW_INCLUDE_DIR="$glew_inc" >/dev/null
cmake --build "$build/cmake" -j "$jobs"
cp "$build/cmake/VandoLumivex.dll" "$build/VandoLumivex.dll"
echo "build-windows: $build/VandoLumivex.dll"
