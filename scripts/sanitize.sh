#!/usr/bin/env bash
# The sanitizer builds (clang) and the tests they run:
#  build-fuzz  (preset asan) AddressSanitizer + UndefinedBehaviorSanitizer
#              (LeakSanitizer included) with asserts and the standard
#              library's assertions, the build scripts/fuzz.sh fuzzes with:
#              the unit tests, the fuzz regression inputs, the end-to-end
#              tests except the real-GUI match, whose clock the slower
#              engine cannot keep (nor its fastchess twins: the match, the
#              Chess960 match and the bullet run), and the
#              console's full perft (minutes in Release already); the
#              short protocol stress run; and the search benchmark's
#              signature, the same in every build.
#  build-tsan  (preset tsan) ThreadSanitizer: the pondering, analysis and
#              own-move input tests and the UCI sessions (search thread
#              beside the command loop) against an engine built with it, and
#              the parallel search with four threads (in the engine and in
#              the test process, under both protocols), and the short
#              protocol stress run.
# Any report fails the run. Suppressions would go in tests/sanitizers/,
# each with its reason; none are needed.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${VENDOLINO_JOBS:-$(nproc)}
[ "$jobs" -le 16 ] || jobs=16
shared=${VENDOLINO_SHARED:-$root/../shared}

scripts/fuzz.sh build
# allocator_may_return_null: the engine checks every table allocation and
# goes on without the table; the tests ask for impossible sizes on purpose.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" --timeout 600 \
  -L 'fast|e2e|slow' -E 'RealGuiMatch|PerftBenchmark|Benchmark.FullDepthReport|Fastchess\.(Match|Chess960Match|Bullet)'

cmake --preset tsan -DVENDOLINO_SHARED="$shared" >/dev/null
cmake --build build-tsan -j"$jobs" --target vendolino vendolino_tests vendolino_e2e_tests vendolino_stress
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$root/tests/sanitizers/tsan.supp"
# ThreadSanitizer cannot start under the widest address randomisation of
# some kernels; the tests then run (with their engines) without it.
norandom=()
if ! echo quit | build-tsan/vendolino >/dev/null 2>&1; then norandom=(setarch "$(uname -m)" -R); fi
"${norandom[@]}" ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 \
  -R 'XboardPonder|XboardAnalysis|XboardThinking|XboardProtocolOne|Console.AnalyzeLeavesThePosition|^Uci|XboardThreads|SharedTable|ParallelSearch|ProtocolStress'
