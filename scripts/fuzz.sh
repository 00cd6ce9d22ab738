#!/usr/bin/env bash
# The plugMain fuzzer: configures build-fuzz with clang (libFuzzer, ASan,
# UBSan), builds the fuzzer and runs it from the committed seed corpus.
#
#   bash scripts/fuzz.sh [seconds] [corpus folder] [libFuzzer flags...]
#
# The test command runs it for 60 s from the seeds alone. For a longer hunt
# give it time and a folder that keeps what it finds between runs, and on
# both cores:
#   bash scripts/fuzz.sh 3600 build-fuzz/corpus -fork=2
# A crash stops the run and leaves its input in build-fuzz/artifacts/; replay
# it, every call printed, with
#   PLUGMAIN_FUZZER_TRACE=1 build-fuzz/fuzz/plugmain_fuzzer build-fuzz/artifacts/crash-...
# (after `source tests/sanitizers/options.sh`).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
corpus="${2:-}"
shift $(($# < 2 ? $# : 2))

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (scripts/setup.sh installs it); fuzzer not run" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIVEX_SANITIZE=ON -DLUMIVEX_FUZZ=ON
cmake --build build-fuzz -j"$(nproc)" --target plugmain_fuzzer

if [ -z "$corpus" ]; then
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
fi
mkdir -p "$corpus" build-fuzz/artifacts
source tests/sanitizers/options.sh

# New inputs go to the first folder; the seeds are only read.
log=build-fuzz/fuzz.log
echo "fuzz: ${seconds} s, log in ${log}"
if ! build-fuzz/fuzz/plugmain_fuzzer -max_total_time="$seconds" -max_len=1024 -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ "$@" "$corpus" fuzz/corpus >"$log" 2>&1; then
  tail -n 120 "$log"
  echo "fuzz: FAILED (input kept in build-fuzz/artifacts/)" >&2
  exit 1
fi
grep -E '^(Done|stat::)' "$log" || true
