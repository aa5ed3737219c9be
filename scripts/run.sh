#!/usr/bin/env bash
# Builds the engine (Release, profile-guided) and starts it in the
# repository's folder, where it reads vendolino.ini. VENDOLINO_JOBS limits
# the parallel build jobs (default: every core). When the folder has no
# book.bin, Debian's gnuchess-book package gives one: book.bin becomes a
# link to its Polyglot file (the package is installed when missing).
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh build
if [ ! -e book.bin ]; then
  # A link left dangling by a removed package is made again.
  [ -L book.bin ] && rm -f book.bin
  book() { dpkg -L gnuchess-book 2>/dev/null | grep '\.bin$' | head -n 1; }
  [ -n "$(book)" ] || scripts/deps.sh book >&2 || true
  if [ -n "$(book)" ] && [ -f "$(book)" ]; then
    ln -s "$(book)" book.bin
    echo "run.sh: book.bin -> $(book)" >&2
  else
    echo "run.sh: no opening book (gnuchess-book could not be installed)" >&2
  fi
fi
scripts/release_build.sh build "${VENDOLINO_JOBS:-$(nproc)}" vendolino >&2
exec ./build/vendolino
