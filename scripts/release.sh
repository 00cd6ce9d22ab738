#!/usr/bin/env bash
# Makes the release files of the checked-out commit in dist/ and checks each
# one as a user would use it:
#   VandoLumivex-<v>-windows-x64.zip    the DLL with install notes, user guide,
#                                       parameters, looks, licence and notices
#   VandoLumivex-<v>-linux-x86_64.tar.gz the Linux module (the Debian package's,
#                                       byte for byte) with the same notes
#   vando-lumivex_<v>_amd64.deb         plugin, lumivex-render, lumivex-live
#   vando-lumivex-gstreamer_<v>_amd64.deb  the GStreamer element
#   vando-lumivex-obs_<v>_amd64.deb     the OBS Studio filter
#   vando-lumivex-frei0r_<v>_amd64.deb  the frei0r module, Kdenlive's description
#   VandoLumivex-<v>-source.tar.gz      git archive of the commit
#   SHA256SUMS
#
# Reproducible: the commit's time is SOURCE_DATE_EPOCH, the binaries hold no
# path or time of this machine, and archive members are sorted with fixed
# times, owners and modes, so a release of the same commit made anywhere else
# is byte for byte the same.
#
# The version is the project's, exactly (LUMIVEX_RELEASE): the tools, the
# DLL's version text, the package, the file names and the manual pages all
# say <v>, whether or not the commit carries a tag.
#
# The commit released is the last one that changed the changelogs; the
# script names it at the start and the end, with the command to tag it.
# Every library the shipped binaries use must be named with its licence in
# the notices (scripts/check-notices.sh), as their needs must be stated in
# the install notes (scripts/check-requirements.sh).
#
# Usage: scripts/release.sh          (from a clean checkout; JOBS, default 2)
# Build folders: build-release (Linux), build-release-win (Windows).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
jobs="${JOBS:-2}"

say() { echo "release: $*"; }
fail() {
  echo "release: $*" >&2
  exit 1
}

bash scripts/setup.sh

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  fail "the checkout has changes that are not committed; a release is made of a commit"
fi
version="$(sed -n 's/^project(VandoLumivex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
# The user-visible histories name the version released.
grep -q "^## $version\b" CHANGELOG.md || fail "CHANGELOG.md has no \"## $version\" section"
[ "$(sed -n '1s/^vando-lumivex (\([^)]*\)).*/\1/p' packaging/debian-changelog)" = "$version" ] ||
  fail "packaging/debian-changelog does not start with an entry for $version"
commit="$(git rev-parse HEAD)"
# The commit released is the changelogs' own: the last commit (along the
# branch, a merge counting as one) that changed CHANGELOG.md or
# packaging/debian-changelog. A later commit holds changes the entry for
# $version does not tell users about, so it is refused rather than
# released under that entry. The script does not tag: it runs in a clean
# clone, whose tag would go nowhere; it names the commit to tag instead, and
# refuses to make a version whose tag names another commit.
changelog_commit="$(git log -1 --first-parent --format=%H -- CHANGELOG.md packaging/debian-changelog)"
if [ "$changelog_commit" != "$commit" ]; then
  echo "release: the entry for $version was written in $(git log -1 --format='%h "%s"' "$changelog_commit");" \
    "this checkout is $(git rev-parse --short HEAD), with these commits since:" >&2
  git log --oneline --first-parent "$changelog_commit..$commit" | sed 's/^/  /' >&2
  fail "say what they change in CHANGELOG.md and packaging/debian-changelog, or release $(git rev-parse --short "$changelog_commit")"
fi
if tagged="$(git rev-parse -q --verify "refs/tags/v$version^{commit}")" && [ "$tagged" != "$commit" ]; then
  fail "the tag v$version names commit $tagged, not this one ($commit): $version is released already"
fi
export SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export TZ=UTC LC_ALL=C
umask 022
say "Vando Lumivex $version, commit $commit, SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH"

dist="$repo/dist"
linux_build="$repo/build-release"
win_build="$repo/build-release-win"
rm -rf "$dist" "$linux_build/cpack"
mkdir -p "$dist"

# --- Linux: the module, the tools and the Debian package ---------------------
say "building for Linux (log: $linux_build/build.log)"
mkdir -p "$linux_build"
# The usual Debian hardening; the paths of this machine stay out of the
# binaries through CMakeLists.txt's -ffile-prefix-map.
hardening="-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection"
{
  cmake -S "$repo" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$hardening" -DCMAKE_CXX_FLAGS="$hardening" \
    -DCMAKE_SHARED_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" \
    -DCMAKE_MODULE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DLUMIVEX_RELEASE=ON &&
    cmake --build "$linux_build" -j "$jobs" --target VandoLumivex lumivex-render lumivex-live gstffgl vando-lumivex-obs vando_lumivex vando_lumivex_kdenlive \
      lumivex_host_run
} >"$linux_build/build.log" 2>&1 || {
  tail -n 40 "$linux_build/build.log" >&2
  fail "the Linux build failed (log: $linux_build/build.log)"
}
# The version text is worked out when CMake configures: a release's is the
# project version alone.
printed="$("$linux_build/tools/lumivex_render/lumivex-render" --version)"
[ "$printed" = "lumivex-render $version" ] ||
  fail "the build says \"$printed\", not lumivex-render $version; remove build-release and run again"
(cd "$linux_build" && cpack -G DEB --config CPackConfig.cmake) >"$linux_build/cpack.log" 2>&1 || {
  tail -n 40 "$linux_build/cpack.log" >&2
  fail "CPack failed (log: $linux_build/cpack.log)"
}
deb_name="vando-lumivex_${version}_amd64.deb"
bridge_debs=()
for bridge in gstreamer obs frei0r; do
  bridge_debs+=("vando-lumivex-${bridge}_${version}_amd64.deb")
done
for name in "$deb_name" "${bridge_debs[@]}"; do
  [ -f "$linux_build/cpack/$name" ] || fail "CPack made no $name (log: $linux_build/cpack.log)"
  cp "$linux_build/cpack/$name" "$dist/$name"
done

# --- Windows: the DLL ----------------------------------------------------------
say "cross-building for Windows (log: $win_build/build.log)"
mkdir -p "$win_build"
BUILD_TYPE=Release LUMIVEX_RELEASE=ON JOBS="$jobs" bash scripts/build-windows.sh "$win_build" >"$win_build/build.log" 2>&1 || {
  tail -n 40 "$win_build/build.log" >&2
  fail "the Windows build failed (log: $win_build/build.log)"
}

# --- Archives -----------------------------------------------------------------
stage="$(mktemp -d "${TMPDIR:-/tmp}/lumivex-release-XXXXXX")"
trap 'rm -rf "$stage"' EXIT

# Every member gets the commit's time, 0644 (0755 for folders), in name order.
normalise() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
tar_gz() {  # tar_gz OUT FOLDER (a folder of $stage)
  (cd "$stage" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -cf - "$2") | gzip -9n >"$1"
}
common_files() {  # common_files FOLDER INSTALL-TEMPLATE LINE-END
  # A title's underline as long as the title, whatever the version's length.
  sed "s/@VERSION@/$version/g" "$repo/packaging/$2" |
    awk '/^(=+|-+)$/ && length(prev) > 0 { c = substr($0, 1, 1); $0 = ""; for (i = 0; i < length(prev); i++) $0 = $0 c }
         { print; prev = $0 }' >"$1/INSTALL.txt"
  cp "$repo/LICENSE" "$1/LICENSE"
  cp "$repo/THIRD-PARTY-NOTICES" "$1/THIRD-PARTY-NOTICES"
  cp "$linux_build/package/USER-GUIDE.md" "$1/USER-GUIDE.md"
  cp "$linux_build/package/PARAMETERS.md" "$1/PARAMETERS.md"
  cp "$repo/docs/gallery.png" "$1/looks.png"
  if [ "$3" = crlf ]; then  # Notepad on older Windows shows bare line feeds as one line
    for f in INSTALL.txt LICENSE THIRD-PARTY-NOTICES USER-GUIDE.md PARAMETERS.md; do
      sed -i 's/$/\r/' "$1/$f"
    done
  fi
}

win_name="VandoLumivex-$version-windows-x64"
mkdir "$stage/$win_name"
cp "$win_build/VandoLumivex.dll" "$stage/$win_name/"
common_files "$stage/$win_name" INSTALL-windows.txt crlf
normalise "$stage/$win_name"
# -X: no extra fields (owners, extra times); the times zip stores are local
# ones, hence TZ=UTC above.
(cd "$stage" && find "$win_name" -print | sort | zip -q -X -9 -@ "$dist/$win_name.zip")

# The Linux archive's module is the Debian package's, taken out of the
# package: one module, whichever way a user gets it.
linux_name="VandoLumivex-$version-linux-x86_64"
mkdir "$stage/$linux_name" "$stage/deb"
dpkg-deb -x "$dist/$deb_name" "$stage/deb"
cp "$stage/deb/usr/lib/vando-lumivex/ffgl/VandoLumivex.so" "$stage/$linux_name/"
rm -rf "$stage/deb"
common_files "$stage/$linux_name" INSTALL-linux.txt lf
normalise "$stage/$linux_name"
tar_gz "$dist/$linux_name.tar.gz" "$linux_name"

git archive --format=tar --prefix="VandoLumivex-$version/" "$commit" | gzip -9n >"$dist/VandoLumivex-$version-source.tar.gz"

(cd "$dist" && sha256sum -- *.zip *.tar.gz *.deb >SHA256SUMS)

# --- Checks, on the released files only, unpacked away from the builds ---------
check="$stage/check"
mkdir -p "$check"
say "checking the files as a user gets them (in $check)"
(cd "$dist" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match"

(cd "$check" && unzip -q "$dist/$win_name.zip" && tar -xzf "$dist/$linux_name.tar.gz" &&
  tar -xzf "$dist/VandoLumivex-$version-source.tar.gz")
for name in "$win_name" "$linux_name"; do
  for f in INSTALL.txt LICENSE THIRD-PARTY-NOTICES USER-GUIDE.md PARAMETERS.md looks.png; do
    [ -s "$check/$name/$f" ] || fail "$name has no $f"
  done
done
# One module: the package's and the archive's are the same bytes.
mkdir "$check/deb"
for name in "$deb_name" "${bridge_debs[@]}"; do dpkg-deb -x "$dist/$name" "$check/deb"; done
cmp -s "$check/deb/usr/lib/vando-lumivex/ffgl/VandoLumivex.so" "$check/$linux_name/VandoLumivex.so" ||
  fail "the Linux archive's VandoLumivex.so differs from the Debian package's"
say "the Linux archive's module is the Debian package's, byte for byte"
# The DLL's version text (its version resource, UTF-16) is the release's.
dll_versions="$(strings -e l "$check/$win_name/VandoLumivex.dll" | grep -xE '[0-9]+\.[0-9]+\.[0-9]+[^ ]*' | sort -u)"
[ "$dll_versions" = "$version" ] ||
  fail "the DLL's version text is \"$(echo $dll_versions)\", not $version"
# What the binaries need from a system, against what the documents say.
bash scripts/check-requirements.sh "$check/$linux_name/VandoLumivex.so" "$check/$win_name/VandoLumivex.dll" \
  "$check/deb/usr/bin/lumivex-render" "$check/deb/usr/bin/lumivex-live" | tee "$linux_build/requirements.txt" ||
  fail "the documents do not state what the binaries need"
# Every library those binaries use, named with its licence in the notices
# as shipped and in the package's copyright file.
bash scripts/check-notices.sh "$linux_build" "$check/deb" "$check/$linux_name/THIRD-PARTY-NOTICES" |
  tee "$linux_build/notices.txt" || fail "the notices do not name every library the binaries use"
for name in "$deb_name" "${bridge_debs[@]}"; do say "$name depends on: $(dpkg-deb -f "$dist/$name" Depends)"; done
[ "$(git rev-parse "$commit^{tree}")" = "$(cd "$check/VandoLumivex-$version" && git init -q && git add -A &&
  git write-tree)" ] || fail "the source archive is not the commit's tree"

# The Debian package: unpacked, its tools asked for their version, and the
# portrait rendered with the installed plugin.
bash scripts/check-deb.sh "$linux_build" "$dist/$deb_name" "$version"

# The Linux archive's module draws what the build's does.
render="$linux_build/tools/lumivex_render/lumivex-render"
(cd "$check" &&
  "$render" --quiet --plugin "$linux_name/VandoLumivex.so" "$repo/samples/astronaut.png" archive.png --size 160x0 >/dev/null &&
  "$render" --quiet "$repo/samples/astronaut.png" built.png --size 160x0 >/dev/null &&
  cmp -s archive.png built.png) || fail "the Linux archive's module does not draw as the build's"
say "the Linux archive's module draws the portrait as the build's does"

# The zip's DLL under Wine, through the Windows build of our host, against
# frames of the Linux archive's module.
say "running the zip's DLL under Wine"
LUMIVEX_DLL="$check/$win_name/VandoLumivex.dll" LUMIVEX_LINUX_MODULE="$check/$linux_name/VandoLumivex.so" \
  LUMIVEX_LINUX_BUILD="$linux_build" LUMIVEX_RELEASE=ON JOBS="$jobs" bash scripts/test-windows.sh "$win_build" ||
  fail "the zip's DLL did not draw the Linux module's frames under Wine"

# lintian: errors fail the release; its other findings are shown.
if command -v lintian >/dev/null 2>&1; then
  : >"$linux_build/lintian.txt"
  for name in "$deb_name" "${bridge_debs[@]}"; do
    say "lintian $name"
    lintian --display-info --tag-display-limit 0 "$dist/$name" 2>&1 | tee -a "$linux_build/lintian.txt" || true
  done
  if grep -q '^E:' "$linux_build/lintian.txt"; then fail "lintian reports errors"; fi
fi

say "done; dist/:"
(cd "$dist" && ls -l --time-style=+ -- * | awk '{print "  " $5 "\t" $NF}' && echo && cat SHA256SUMS)
if [ -n "${tagged:-}" ]; then
  say "released commit $commit, tagged v$version"
else
  say "released commit $commit; tag it where it was committed: git tag -a v$version $commit -m \"Vando Lumivex $version\""
fi
