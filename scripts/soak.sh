#!/usr/bin/env bash
# The long soak: FRAMES frames (default 100000) through the headless host at
# 64x48, with a random look and random control values every frame (in range,
# out of range, not finite), random beat and time, a hostile host GL state now
# and then, and the instance re-created every 2500 frames.
#
#   bash scripts/soak.sh [FRAMES] [lumivex-soak options: --seed N, --recreate N]
#
# Installs what is missing, builds the plugin and lumivex-soak in build/, and
# runs it. After every call it checks what the reliability suite checks (GL
# errors, the GL state handed back, log lines, NaN, alpha); across the run,
# heap growth after warm-up and GL objects left after each instance. It prints
# progress, ends with one line of totals and exits non-zero on any fault.
# About 4 to 5 minutes per 100,000 frames on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."

frames="${1:-100000}"
shift $(($# < 1 ? $# : 1))
case "$frames" in
  '' | *[!0-9]* | 0) echo "soak: FRAMES must be a positive whole number, not '$frames'" >&2; exit 2 ;;
esac

bash scripts/setup.sh
echo "soak: building the plugin and lumivex-soak in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target lumivex-soak >/dev/null
exec build/tests/reliability/lumivex-soak --frames "$frames" "$@"
