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
# It ends with the inputs run, the plugMain calls made and calls per second
# (counted by the fuzzer itself, in every worker process that ended normally).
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

# The committed seeds aim at the tables' last look and parameter: they must
# be what the seed script writes from the tables as they are now.
fresh_seeds="$(mktemp -d)"
python3 fuzz/make_seeds.py --out "$fresh_seeds" >/dev/null
if ! diff -r -q "$fresh_seeds" fuzz/corpus >/dev/null; then
  diff -r -q "$fresh_seeds" fuzz/corpus >&2 || true
  rm -rf "$fresh_seeds"
  echo "fuzz: fuzz/corpus is not what fuzz/make_seeds.py writes from the tables; run python3 fuzz/make_seeds.py and commit the seeds" >&2
  exit 1
fi
rm -rf "$fresh_seeds"

if [ -z "$corpus" ]; then
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
fi
mkdir -p "$corpus" build-fuzz/artifacts
source tests/sanitizers/options.sh

# New inputs go to the first folder; the seeds are only read.
log=build-fuzz/fuzz.log
# Each fuzzer process (each worker of a -fork run too) adds "inputs calls" here at exit.
export PLUGMAIN_FUZZER_CALLS=build-fuzz/calls.txt
: >"$PLUGMAIN_FUZZER_CALLS"
echo "fuzz: ${seconds} s, log in ${log}"
started=$(date +%s.%N)
status=0
build-fuzz/fuzz/plugmain_fuzzer -max_total_time="$seconds" -max_len=1024 -timeout=60 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ "$@" "$corpus" fuzz/corpus >"$log" 2>&1 || status=$?
ended=$(date +%s.%N)
if [ "$status" -ne 0 ]; then
  tail -n 120 "$log"
fi
grep -E '^(Done|stat::)' "$log" || true
# Inputs and plugMain calls of every process that ended normally, per second of the whole run.
awk -v t="$started" -v e="$ended" '
  { inputs += $1; calls += $2 }
  END {
    s = e - t
    printf "fuzz: %d inputs, %d plugMain calls in %.0f s: %.0f calls/s, %.1f inputs/s\n",
      inputs, calls, s, (s > 0 ? calls / s : 0), (s > 0 ? inputs / s : 0)
  }' "$PLUGMAIN_FUZZER_CALLS"
if [ "$status" -ne 0 ]; then
  echo "fuzz: FAILED (input kept in build-fuzz/artifacts/)" >&2
  exit 1
fi
