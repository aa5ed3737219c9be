#!/usr/bin/env bash
# Builds everything and runs every test: the Release build with all tests,
# then (with clang) the sanitizer builds and a short run of each fuzz target.
# VENDOLINO_FUZZ_SECONDS sets the time of each fuzz target (default 30; 0
# skips fuzzing); VENDOLINO_SANITIZERS=0 skips the sanitizer builds;
# VENDOLINO_JOBS limits the parallel build and test jobs (default: every
# core). The tests read books, tablebases and tools from ../shared (or the
# folder in VENDOLINO_SHARED); where it is missing they skip, except in CI
# (CI=true) or when VENDOLINO_SHARED names a folder, where they fail.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=${VENDOLINO_JOBS:-$(nproc)}
shared=${VENDOLINO_SHARED:-$(pwd)/../shared}
if [ "${CI:-}" = true ] || [ -n "${VENDOLINO_SHARED:-}" ]; then
  export VENDOLINO_REQUIRE_SHARED=1
elif [ ! -d "$shared" ]; then
  echo "test.sh: no shared test data in $shared: the tests that need it skip"
fi
cmake --preset release -B build-test -DVENDOLINO_WERROR=ON -DVENDOLINO_SHARED="$(realpath -m "$shared")"
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 900

[ "${VENDOLINO_SANITIZERS:-1}" = 0 ] && exit 0
if ! command -v clang++ >/dev/null 2>&1; then
  echo "test.sh: clang++ is missing, no sanitizer builds and no fuzzing"
  exit 0
fi
scripts/sanitize.sh
fuzz=${VENDOLINO_FUZZ_SECONDS:-30}
[ "$fuzz" = 0 ] || scripts/fuzz.sh "$fuzz"
