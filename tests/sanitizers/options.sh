# Sanitizer settings for the test suites and the fuzzer; sourced by
# scripts/test.sh and scripts/fuzz.sh.
#
# ASan stops at the first error and checks leaks at exit. alloc_dealloc_mismatch
# is off because Mesa's llvmpipe runs LLVM, which frees blocks it took with
# operator new through free(); ASan cannot suppress that check per library,
# and LLVM trips it on the first shader compile. Our code is C++ only, with
# new/delete and containers, so the check would rarely have caught us anyway.
# intercept_tls_get_addr is off because LSan's record of the dynamic TLS
# blocks of modules loaded at run time (the plugin, the GL driver) goes wrong
# with Debian 12's glibc: a block with a garbage address range made its
# leak check crash at exit (seen in lumivex-render rendering several
# frames). Without it LSan does not scan those blocks; no suite relies on a
# pointer held only there.
# UBSan aborts on the first report (the build adds -fno-sanitize-recover too).
# LSan reads the narrow list of driver libraries in lsan.supp.
sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:alloc_dealloc_mismatch=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=${sanitizer_dir}/lsan.supp:print_suppressions=0"
# ThreadSanitizer (build-tsan): stop at the first report, with the driver's
# own reports suppressed (tsan.supp).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=${sanitizer_dir}/tsan.supp"
