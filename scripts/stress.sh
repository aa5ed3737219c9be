#!/usr/bin/env bash
# The long protocol stress run: N seeded UCI and xboard sessions (default
# 2000) against the built engine, side by side, then a summary table
# (sessions, commands, searches, xboard moves, violations by kind, the
# latencies of isready, stop, ping and ?). A failing seed prints its
# transcript and the one command that replays it.
# Usage: scripts/stress.sh [N] [FIRST-SEED]
#   VENDOLINO_STRESS_BUILD  build-test (Release, default), build-fuzz (ASan
#                           and UBSan) or build-tsan; built here if needed
#   VENDOLINO_JOBS          sessions side by side (default: half the cores)
#   VENDOLINO_STRESS_STRICT=1  the known faults (see tests/stress/common.cpp) fail too
# Exit status 1 when a session found a fault that is not a known one.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sessions=${1:-2000}
first=${2:-1}
build=${VENDOLINO_STRESS_BUILD:-build-test}
jobs=${VENDOLINO_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1
shared=${VENDOLINO_SHARED:-$root/../shared}

slow=1
case $build in
  build-test) [ -f build-test/CMakeCache.txt ] ||
                cmake --preset release -B build-test -DVENDOLINO_SHARED="$shared" >/dev/null ;;
  build-fuzz) cmake --preset asan -DVENDOLINO_SHARED="$shared" >/dev/null; slow=3
              export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:halt_on_error=1
              export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
              export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp ;;
  build-tsan) cmake --preset tsan -DVENDOLINO_SHARED="$shared" >/dev/null; slow=3
              export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$root/tests/sanitizers/tsan.supp" ;;
  *) echo "stress.sh: unknown build $build" >&2; exit 2 ;;
esac
cmake --build "$build" -j"$jobs" --target vendolino vendolino_stress >/dev/null

args=(--engine "$build/vendolino" --first "$first" --sessions "$sessions" --jobs "$jobs" --slow "$slow")
[ ! -d "$shared/syzygy" ] || args+=(--syzygy "$(realpath "$shared/syzygy")")
[ "${VENDOLINO_STRESS_STRICT:-0}" = 0 ] || args+=(--strict)
norandom=()
if [ "$build" = build-tsan ] && ! echo quit | build-tsan/vendolino >/dev/null 2>&1; then
  norandom=(setarch "$(uname -m)" -R)
fi
exec "${norandom[@]}" "$build/tests/stress/vendolino_stress" "${args[@]}"
