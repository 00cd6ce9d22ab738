# Sanitizer settings for the test suites and the fuzzer; sourced by
# scripts/test.sh and scripts/fuzz.sh.
#
# ASan stops at the first error and checks leaks at exit. alloc_dealloc_mismatch
# is off because Mesa's llvmpipe runs LLVM, which frees blocks it took with
# operator new through free(); ASan cannot suppress that check per library,
# and LLVM trips it on the first shader compile. Our code is C++ only, with
# new/delete and containers, so the check would rarely have caught us anyway.
# UBSan aborts on the first report (the build adds -fno-sanitize-recover too).
# LSan reads the narrow list of driver libraries in lsan.supp.
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:alloc_dealloc_mismatch=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=${sanitizer_dir}/lsan.supp:print_suppressions=0"
