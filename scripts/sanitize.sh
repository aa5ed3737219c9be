#!/usr/bin/env bash
# The sanitizer builds (clang) and the tests they run:
#  build-asan  AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer
#              included) with asserts: the unit tests, the fuzz regressions
#              and the end-to-end tests except the real-GUI match, whose
#              clock the slower engine cannot keep.
#  build-tsan  ThreadSanitizer: the pondering and analysis tests against an
#              engine built with it.
# Any report fails the run; the few suppressions are in
# tests/sanitizers/*.supp, each with its reason.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
common=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-O1)

cmake -S . -B build-asan "${common[@]}" -DVENDOLINO_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j"$jobs" --target vendolino vendolino_tests vendolino_e2e_tests \
  fen_replay ini_replay book_replay tb_replay engine_replay
# allocator_may_return_null: the engine checks every table allocation and
# goes on without the table; the tests ask for impossible sizes on purpose.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600 -L 'fast|e2e' \
  -E 'RealGuiMatch'

cmake -S . -B build-tsan "${common[@]}" -DVENDOLINO_SANITIZE=thread >/dev/null
cmake --build build-tsan -j"$jobs" --target vendolino vendolino_e2e_tests
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$root/tests/sanitizers/tsan.supp"
ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 \
  -R 'XboardPonder|XboardAnalysis|Console.AnalyzeLeavesThePosition'
