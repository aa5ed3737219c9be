#!/usr/bin/env bash
# Builds the Debian package vendolino_<version>_<arch>.deb with cpack, in
# build-deb/ (or BUILD_DIR), and prints its path. The engine is built for
# any x86-64 (no -march=native, no population-count instruction) with
# Debian's hardening flags. VENDOLINO_JOBS limits the build jobs (default 4).
# Install it with: apt install ./vendolino_*.deb
# Usage: scripts/package.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-deb}
jobs=${VENDOLINO_JOBS:-4}
command -v dpkg-shlibdeps >/dev/null 2>&1 || {
  echo "package.sh: dpkg-shlibdeps is missing (apt-get install dpkg-dev)" >&2
  exit 1
}
hardening="-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security"
cmake --preset release -B "$dir" -DVENDOLINO_TESTS=OFF -DVENDOLINO_DEB=ON \
  -DVENDOLINO_NATIVE=OFF -DVENDOLINO_POPCNT=OFF -DVENDOLINO_PGO= \
  -DCMAKE_CXX_FLAGS="$hardening" -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" >/dev/null
cmake --build "$dir" --target vendolino debian_files -j"$jobs" >/dev/null
rm -f "$dir"/vendolino_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
(cd "$dir" && ls "$PWD"/vendolino_*.deb)
