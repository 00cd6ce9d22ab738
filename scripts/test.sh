#!/usr/bin/env bash
# The project's test command: installs what is missing, builds everything and
# runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure

# The Windows x64 DLL: cross-built, its exports and imports checked, and run
# under Wine through the Windows build of our host, compared with this build.
LUMIVEX_LINUX_BUILD=build bash scripts/test-windows.sh
