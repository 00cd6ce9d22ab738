#!/usr/bin/env bash
# What the shipped binaries need from a system, read from the binaries
# themselves, held against what the user documents say they need.
#
#  - The Linux module: its highest GLIBC_, GLIBCXX_ and CXXABI_ symbol
#    versions (objdump -T) and its NEEDED libraries (readelf -d). The README's
#    Install section, packaging/INSTALL-linux.txt and docs/user-guide.md must
#    name exactly that glibc ("glibc 2.34"), those symbol versions
#    ("GLIBCXX_3.4.29", "CXXABI_1.3.9") and the GCC whose C++ library first
#    has them ("GCC 11"), and every library beyond the C and C++ runtimes
#    (libGL.so.1, ...). Less would tell users on older systems it works; more
#    would turn away users it works for.
#  - The Windows DLL: every DLL it imports (objdump -p) must be named in the
#    README's Install section, packaging/INSTALL-windows.txt and the guide.
#  - Any further binary (the Debian package's tools): its needs are printed;
#    the package's Depends, worked out by dpkg-shlibdeps, states them.
#
# Usage: scripts/check-requirements.sh MODULE.so MODULE.dll|- [BINARY...]
#   (- leaves the DLL out: the test suite's early warning, test
#   requirements_stated, has no Windows build)
# Prints what it found; exits non-zero when a document says otherwise.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
module="${1:?usage: check-requirements.sh MODULE.so MODULE.dll [BINARY...]}"
dll="${2:?usage: check-requirements.sh MODULE.so MODULE.dll [BINARY...]}"
shift 2

failed=0
complain() {
  echo "check-requirements: $*" >&2
  failed=1
}

# The highest version of one symbol-version family (GLIBC, GLIBCXX, CXXABI)
# among the symbols a binary takes from others, or nothing.
highest() {  # highest FILE FAMILY
  objdump -T "$1" | { grep -oE "\\b$2_[0-9]+(\\.[0-9]+)*\\b" || true; } | sed "s/^$2_//" | sort -uV | tail -n 1
}
needed() {  # needed FILE: its NEEDED libraries, one a line
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
# The first GCC release whose libstdc++ has a GLIBCXX_ version.
gcc_of_glibcxx() {
  case "$1" in
    3.4.21) echo 5 ;; 3.4.22) echo 6 ;; 3.4.23 | 3.4.24) echo 7 ;; 3.4.25) echo 8 ;;
    3.4.26 | 3.4.27) echo 9 ;; 3.4.28) echo 10 ;; 3.4.29) echo 11 ;; 3.4.30) echo 12 ;;
    3.4.31 | 3.4.32) echo 13 ;; 3.4.33) echo 14 ;;
    *) echo "?" ;;
  esac
}
# The C and C++ runtimes: stated as "glibc" and "GCC's C++ library".
runtime_library() {
  case "$1" in
    libc.so.* | libm.so.* | libpthread.so.* | libdl.so.* | librt.so.* | ld-linux*.so.* | libgcc_s.so.* | libstdc++.so.*) return 0 ;;
    *) return 1 ;;
  esac
}

# A document's text with every run of white space one space, so a phrase
# broken across lines reads whole. For the README, its Install section only.
document() {  # document FILE
  case "$1" in
    */README.md) awk '/^## Install$/ { on = 1; next } on && /^## / { exit } on' "$1" ;;
    *) cat "$1" ;;
  esac | tr -s ' \t\r\n' ' '
}
# Every distinct match of an extended regular expression in a text.
matches() {  # matches TEXT REGEX
  grep -oE "$2" <<<"$1" | sort -u || true
}
# Each document states one value for a thing, and it is the measured one.
states_exactly() {  # states_exactly DOC TEXT WHAT REGEX EXPECTED-MATCH
  local found
  found="$(matches "$2" "$4")"
  if [ -z "$5" ]; then
    [ -z "$found" ] || complain "${1#"$repo/"} names $3 ($(echo $found)), which the module does not need"
  elif [ "$found" != "$5" ]; then
    complain "${1#"$repo/"} states $3 as \"$(echo ${found:-nothing})\"; the module needs \"$5\""
  fi
}

# --- The binaries --------------------------------------------------------------
report() {  # report FILE
  local f="$1" fam v line=""
  for fam in GLIBC GLIBCXX CXXABI; do
    v="$(highest "$f" "$fam")"
    line+="  ${fam}_${v:-(none)}"
  done
  echo "  $(basename "$f"):$line"
  echo "    NEEDED $(needed "$f" | tr '\n' ' ')"
}
echo "check-requirements: what the binaries need"
for f in "$module" "$@"; do
  [ -f "$f" ] || { complain "no file $f"; continue; }
  report "$f"
done
imports=""
if [ "$dll" != - ]; then
  pe="$(x86_64-w64-mingw32-objdump -p "$dll")" || complain "cannot read $dll as a Windows DLL"
  imports="$(sed -n 's/^[[:space:]]*DLL Name: *//p' <<<"$pe" | tr -d '\r' | sort -uf)"
  [ -n "$imports" ] || complain "$(basename "$dll") imports no DLL: is it the plugin?"
  echo "  $(basename "$dll"): imports $(echo $imports)"
fi

glibc="$(highest "$module" GLIBC)"
glibcxx="$(highest "$module" GLIBCXX)"
cxxabi="$(highest "$module" CXXABI)"
[ -n "$glibc" ] || complain "$(basename "$module") takes nothing from glibc: is it an x86_64 ELF module?"

# --- What the documents say ----------------------------------------------------
for doc in "$repo/README.md" "$repo/packaging/INSTALL-linux.txt" "$repo/docs/user-guide.md"; do
  text="$(document "$doc")"
  states_exactly "$doc" "$text" "the glibc version" 'glibc [0-9]+\.[0-9]+' "${glibc:+glibc $glibc}"
  states_exactly "$doc" "$text" "the C++ library's symbol version" 'GLIBCXX_[0-9.]*[0-9]' "${glibcxx:+GLIBCXX_$glibcxx}"
  states_exactly "$doc" "$text" "the C++ ABI's symbol version" 'CXXABI_[0-9.]*[0-9]' "${cxxabi:+CXXABI_$cxxabi}"
  states_exactly "$doc" "$text" "the GCC whose C++ library it needs" 'GCC [0-9]+' "${glibcxx:+GCC $(gcc_of_glibcxx "$glibcxx")}"
  # Every library beyond the runtimes is named, and no library it does not use.
  libraries="$(needed "$module" | while read -r lib; do runtime_library "$lib" || echo "$lib"; done | sort -u)"
  for lib in $libraries; do
    grep -qF "$lib" <<<"$text" || complain "${doc#"$repo/"} does not name $lib, which the module needs"
  done
  for lib in $(matches "$text" '\blib[A-Za-z0-9_+-]+\.so(\.[0-9]+)+'); do
    runtime_library "$lib" || grep -qxF "$lib" <<<"$libraries" ||
      complain "${doc#"$repo/"} names $lib, which the module does not need"
  done
done
for doc in "$repo/README.md" "$repo/packaging/INSTALL-windows.txt" "$repo/docs/user-guide.md"; do
  text="$(document "$doc")"
  for dll_name in $imports; do
    grep -qiF "${dll_name%.*}" <<<"$text" ||
      complain "${doc#"$repo/"} does not name ${dll_name%.*}, which the DLL imports"
  done
done

[ "$failed" -eq 0 ] || exit 1
echo "check-requirements: the documents state what the binaries need" \
  "(glibc $glibc${glibcxx:+, GLIBCXX_$glibcxx (GCC $(gcc_of_glibcxx "$glibcxx"))}${cxxabi:+, CXXABI_$cxxabi})"
