#!/usr/bin/env bash
# Builds the benchmark command in Release (profile-guided, as run.sh builds
# the engine) and runs it; arguments name the sections to run (none: all).
# Figures only, no pass or fail beyond the perft counts. VENDOLINO_JOBS
# limits the parallel build jobs (default: six at most).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh build
scripts/release_build.sh build-bench "${VENDOLINO_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}" vendolino_bench vendolino
echo "machine: $(nproc) cores"
exec ./build-bench/vendolino_bench "$@"
