#!/usr/bin/env bash
# The project's test command: installs what is missing, builds everything and
# runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure

# The Debian package made from this build, unpacked and used as a user would
# (the full release and its checks: scripts/release.sh).
bash scripts/check-deb.sh build

# The same suites built again with AddressSanitizer and UndefinedBehaviorSanitizer
# (settings and the driver's leak suppressions in tests/sanitizers/). Unoptimised:
# optimising with the sanitizers triples the compile time, and the suites'
# time goes to the GL driver, which is not rebuilt. The benchmark's
# steady-frame check is left out: it counts allocations by replacing malloc,
# which ASan owns. So are the GStreamer tests: GStreamer's own programs
# (gst-inspect-1.0, its registry scanner) are not built with ASan and cannot
# load a plugin that is; the host core under the element runs here in
# hosting_tests.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMIVEX_SANITIZE=ON
cmake --build build-asan -j"$(nproc)"
(source tests/sanitizers/options.sh &&
  ctest --test-dir build-asan --output-on-failure -E '^(bench_steady_frame|gstreamer_tests)$')

# The plugin and the threads test built with ThreadSanitizer: several host
# threads with their own contexts, instance churn and a UI thread without GL.
# Any race in the module's code fails it (the driver's own reports are
# suppressed in tests/sanitizers/tsan.supp). Run three times: races show in
# some runs and not others.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_TSAN=ON -DLUMIVEX_BUILD_LIVE=OFF
cmake --build build-tsan -j"$(nproc)" --target threads_tests
(source tests/sanitizers/options.sh &&
  for run in 1 2 3; do build-tsan/tests/threads_tests --gtest_brief=1; done)

# A minute of the plugMain fuzzer on its seed corpus (clang, libFuzzer).
bash scripts/fuzz.sh 60

# The Windows x64 DLL: cross-built, its exports and imports checked, and run
# under Wine through the Windows build of our host, compared with this build.
LUMIVEX_LINUX_BUILD=build bash scripts/test-windows.sh
