#!/usr/bin/env bash
# Release build with profile-guided optimisation, used by run.sh and
# bench.sh: an instrumented build runs the benchmark's training section,
# then the same folder is rebuilt with the profile. The training is redone
# only when a source is newer than the profile. VENDOLINO_PGO=0 in the
# environment, or a failed training run, gives a plain Release build.
# The code is tuned for the machine that builds it (-march=native), where
# it is meant to run; VENDOLINO_NATIVE=OFF gives a build for any x86-64.
# Usage: scripts/release_build.sh BUILD_DIR JOBS TARGET...
set -eu
cd "$(dirname "$0")/.."
dir=$1
jobs=$2
shift 2
profile="$PWD/$dir/pgo"
common=(--preset release -B "$dir" -DVENDOLINO_TESTS=OFF -DVENDOLINO_PGO_DIR="$profile"
        -DVENDOLINO_NATIVE="${VENDOLINO_NATIVE:-ON}")

plain() {
  cmake "${common[@]}" -DVENDOLINO_PGO= >/dev/null
  cmake --build "$dir" --target "$@" -j"$jobs" >/dev/null
}

if [ "${VENDOLINO_PGO:-1}" = 0 ]; then
  plain "$@"
  exit 0
fi

stamp="$profile/trained"
sources=(CMakeLists.txt bench board book config eval frontend search shell tablebase uci xboard)
if [ ! -f "$stamp" ] || [ -n "$(find "${sources[@]}" -newer "$stamp" -print -quit)" ]; then
  rm -rf "$profile"
  mkdir -p "$profile"
  scratch=$(mktemp -d)
  if cmake "${common[@]}" -DVENDOLINO_PGO=GENERATE >/dev/null &&
     cmake --build "$dir" --target vendolino_bench -j"$jobs" >/dev/null &&
     (cd "$scratch" && "$OLDPWD/$dir/vendolino_bench" train >/dev/null); then
    touch "$stamp"
  else
    echo "profile training failed: plain Release build" >&2
    rm -rf "$profile" "$scratch"
    plain "$@"
    exit 0
  fi
  rm -rf "$scratch"
fi
cmake "${common[@]}" -DVENDOLINO_PGO=USE >/dev/null
cmake --build "$dir" --target "$@" -j"$jobs" >/dev/null
