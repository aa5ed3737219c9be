#!/usr/bin/env bash
# Builds the engine (Release, profile-guided) and starts it in the
# repository's folder, where it reads vendolino.ini.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh build
scripts/release_build.sh build "$(nproc)" vendolino >&2
exec ./build/vendolino
