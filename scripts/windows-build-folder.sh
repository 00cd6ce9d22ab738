# Sourced by build-windows.sh and test-windows.sh, with their arguments: sets
# repo (this checkout), build (the Windows build folder, the first argument or
# build-win; made, and made absolute) and jobs (JOBS, default 2).
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build-win}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="${JOBS:-2}"
