#!/usr/bin/env bash
# Builds everything and runs every test: the Release build with all tests,
# then (with clang) the sanitizer builds and a short run of each fuzz target.
# VENDOLINO_FUZZ_SECONDS sets the time of each fuzz target (default 30; 0
# skips fuzzing); VENDOLINO_SANITIZERS=0 skips the sanitizer builds.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=${VENDOLINO_JOBS:-$(nproc)}
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DVENDOLINO_WERROR=ON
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
