#!/usr/bin/env bash
# Builds the engine (Release) and starts it in the repository's folder,
# where it reads vendolino.ini.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVENDOLINO_TESTS=OFF >/dev/null
cmake --build build --target vendolino -j"$(nproc)" >/dev/null
exec ./build/vendolino
