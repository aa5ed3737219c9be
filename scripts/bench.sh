#!/usr/bin/env bash
# Builds the benchmark command in Release and runs it; arguments name the
# sections to run (none: all). Figures only, no pass or fail beyond the
# perft counts.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVENDOLINO_TESTS=OFF >/dev/null
cmake --build build-bench --target vendolino_bench vendolino -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" >/dev/null
echo "machine: $(nproc) cores"
exec ./build-bench/vendolino_bench "$@"
