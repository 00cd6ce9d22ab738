#!/usr/bin/env bash
# Every library a shipped Linux binary asks for (its NEEDED entries,
# readelf -d) is named, with its licence, in THIRD-PARTY-NOTICES and in the
# copyright file of the Debian package that holds the binary.
#
# The binaries are the lines of packaging/shipped-binaries. A library is
# named when the text has an entry for it under "Libraries of the system":
# a line of two spaces and the library's name as the binary asks for it
# (libavcodec.so.59), then, before the next empty line, a line
# "Licence: ..." that says something.
#
# Usage: scripts/check-notices.sh BUILD [ROOT [NOTICES]]
#   BUILD    a built Linux build folder: the binaries at their build paths,
#            the packages' copyright files at BUILD/package/<package>/copyright
#   ROOT     the Debian packages unpacked into one folder (dpkg-deb -x): a
#            binary the packages hold is read from there, and each package's
#            copyright file is its /usr/share/doc/<package>/copyright
#   NOTICES  the THIRD-PARTY-NOTICES to check (default: the source tree's)
# Prints each binary's libraries; exits non-zero when one is not named.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-notices.sh BUILD [ROOT [NOTICES]]}"
root="${2:-}"
notices="${3:-$repo/THIRD-PARTY-NOTICES}"
list="$repo/packaging/shipped-binaries"

failed=0
complain() {
  echo "check-notices: $*" >&2
  failed=1
}

needed() {  # needed FILE: its NEEDED libraries, one a line
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
# Whether a text names a library with its licence (see above). Line ends
# of either kind: the Windows zip's copy has CR LF. awk reads the file
# itself: stopping at the answer must not fail a pipe (pipefail).
names_library() {  # names_library FILE LIBRARY
  awk -v lib="  $2" '
    { sub(/\r$/, "") }
    $0 == lib { inside = 1; next }
    inside && /^[[:space:]]*$/ { exit }
    inside && /^[[:space:]]+Licence:[[:space:]]*[^[:space:]]/ { found = 1; exit }
    END { exit found ? 0 : 1 }' "$1"
}
copyright_of() {  # copyright_of PACKAGE
  if [ -n "$root" ]; then
    echo "$root/usr/share/doc/$1/copyright"
  else
    echo "$build/package/$1/copyright"
  fi
}

[ -f "$notices" ] || complain "no notices file $notices"
[ -n "$root" ] && [ ! -d "$root" ] && complain "no unpacked package folder $root"
echo "check-notices: the libraries the shipped binaries use"
checked=0
while read -r package installed built when; do
  case "$package" in "" | "#"*) continue ;; esac
  file=""
  if [ -n "$root" ] && [ "$package" != - ] && [ -f "$root/$installed" ]; then
    file="$root/$installed"
  elif [ -f "$build/$built" ]; then
    file="$build/$built"
  elif [ "$when" = if-built ]; then
    echo "  $(basename "$built"): not in this build (its host's development files were missing)"
    continue
  else
    complain "no $built in $build${root:+ and no $installed in $root}"
    continue
  fi
  texts=("$notices")
  if [ "$package" != - ]; then
    copyright="$(copyright_of "$package")"
    if [ -f "$copyright" ]; then texts+=("$copyright"); else complain "no copyright file $copyright for $package"; fi
  fi
  libraries="$(needed "$file")"
  [ -n "$libraries" ] || complain "$(basename "$file") needs no library: is it an ELF binary?"
  echo "  $(basename "$file") (${package/#-/no package yet}): $(echo $libraries)"
  for lib in $libraries; do
    for text in "${texts[@]}"; do
      names_library "$text" "$lib" ||
        complain "$(basename "$file") uses $lib, which ${text#"$repo/"} does not name with its licence"
    done
  done
  checked=$((checked + 1))
done <"$list"
[ "$checked" -gt 0 ] || complain "packaging/shipped-binaries lists no binary"

[ "$failed" -eq 0 ] || exit 1
echo "check-notices: THIRD-PARTY-NOTICES and the packages' copyright files name every library, with its licence"
