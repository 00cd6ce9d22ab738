#!/usr/bin/env bash
# The Windows x64 plugin, built and run for real:
#  1. cross-builds VandoLumivex.dll and the Windows host run (scripts/build-windows.sh);
#  2. checks the DLL's exports and imports (tests/windows/check_dll.cmake);
#  3. draws reference frames with the Linux module through the native host run;
#  4. runs the Windows host run under Wine (on Xvfb, so Wine's OpenGL reaches
#     Mesa through GLX) against the DLL, comparing its frames with step 3's.
# Exits non-zero when any step fails.
#
# Usage: scripts/test-windows.sh [build folder]   (default: build-win)
# Environment:
#   LUMIVEX_LINUX_BUILD  a configured Linux build folder to reuse for step 3
#                        (default: <build folder>/linux, configured on demand)
#   LUMIVEX_DLL          the DLL to run under Wine (default: the one built in
#                        step 1; scripts/release.sh gives the released one)
#   LUMIVEX_LINUX_MODULE the Linux module that draws the reference frames
#                        (default: the Linux build's)
#   TOLERANCE            largest per-channel difference allowed, in 8-bit levels (default 2)
#   JOBS                 parallel build jobs (default 2)
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/windows-build-folder.sh"
tolerance="${TOLERANCE:-2}"
linux_build="${LUMIVEX_LINUX_BUILD:-$build/linux}"

step_start=$SECONDS
step() {
  echo "test-windows: $1 ($((SECONDS - step_start)) s so far)"
}

wine=""
for w in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$w" >/dev/null 2>&1; then wine="$(command -v "$w")"; break; fi
done
wineserver=""
for w in wineserver /usr/lib/wine/wineserver; do
  if command -v "$w" >/dev/null 2>&1; then wineserver="$(command -v "$w")"; break; fi
done
missing=()
command -v x86_64-w64-mingw32-objdump >/dev/null 2>&1 || missing+=(mingw-w64)
[ -n "$wine" ] && [ -n "$wineserver" ] || missing+=(wine64)
command -v xvfb-run >/dev/null 2>&1 || missing+=(xvfb)
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-windows: missing ${missing[*]}; run scripts/setup.sh" >&2
  exit 1
fi

# 1. Cross-build.
step "building the Windows DLL and host run"
JOBS="$jobs" bash "$repo/scripts/build-windows.sh" "$build" >"$build/build.log" 2>&1 || {
  tail -n 40 "$build/build.log" >&2
  echo "test-windows: the cross build failed (log: $build/build.log)" >&2
  exit 1
}
dll="${LUMIVEX_DLL:-$build/VandoLumivex.dll}"
host_exe="$build/cmake/tests/windows/lumivex_host_run.exe"

# 2. The binary's exports and imports.
step "checking the DLL's exports and imports"
cmake -DDLL="$dll" -DOBJDUMP=x86_64-w64-mingw32-objdump -P "$repo/tests/windows/check_dll.cmake"

# 3. Reference frames from the Linux module.
step "drawing reference frames with the Linux module"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/linux-configure.log" 2>&1 || {
    cat "$build/linux-configure.log" >&2
    exit 1
  }
fi
cmake --build "$linux_build" -j "$jobs" --target lumivex_host_run >"$build/linux-build.log" 2>&1 || {
  tail -n 40 "$build/linux-build.log" >&2
  echo "test-windows: the Linux build failed (log: $build/linux-build.log)" >&2
  exit 1
}
linux_module="${LUMIVEX_LINUX_MODULE:-$(find "$linux_build" -maxdepth 1 -name 'VandoLumivex.so' -print -quit)}"
frames="$build/frames"
rm -rf "$frames"
mkdir -p "$frames/linux" "$frames/windows"
"$linux_build/tests/windows/lumivex_host_run" "$linux_module" "$frames/linux" >"$build/linux-run.log" 2>&1 || {
  cat "$build/linux-run.log" >&2
  echo "test-windows: the Linux reference run failed" >&2
  exit 1
}

# 4. The Windows host run under Wine, in a prefix of its own (kept between
# runs: creating one takes several seconds).
step "running the Windows host run under Wine"
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or HTML, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# A new prefix is told to print a crash's backtrace and exit instead of
# opening a crash dialog, which nobody would close on Xvfb.
prepare=0
[ -f "$WINEPREFIX/.lumivex-prepared" ] || prepare=1
set +e
# The time limit only guards against a hang; it judges nothing.
timeout -k 10 600 xvfb-run -a -s "-screen 0 320x240x24" bash -c '
  wine="$1" wineserver="$2" prepare="$3"; shift 3
  if [ "$prepare" = 1 ]; then
    "$wine" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null &&
      touch "$WINEPREFIX/.lumivex-prepared"
  fi
  "$wine" "$@"
  rc=$?
  "$wineserver" -k 2>/dev/null  # end this prefix'"'"'s Wine server and helpers before Xvfb goes
  exit $rc' _ "$wine" "$wineserver" "$prepare" \
  "$host_exe" "$(winpath "$dll")" "$(winpath "$frames/windows")" "$(winpath "$frames/linux")" "$tolerance"
rc=$?
set -e
step "done"
if [ $rc -eq 124 ]; then
  echo "test-windows: the Wine run hung and was stopped after 10 minutes" >&2
  exit 1
elif [ $rc -ne 0 ]; then
  echo "test-windows: the Wine run failed (exit $rc); frames in $frames" >&2
  exit 1
fi
