#!/usr/bin/env bash
# Installs what building and testing need when a tool is missing.
# Usage: scripts/deps.sh build|test|clang|book
#   build  cmake, g++, make
#   test   the above, GoogleTest, python3, the xboard GUI with Xvfb, the peer
#          engines, the real clients (PyChess, gnome-chess driven by xdotool,
#          screenshots by ImageMagick), gnuplot for the strength plot
#          (scripts/strength_plot.py), numpy and matplotlib for the
#          win/draw/loss fit (scripts/wdl_fit.py), pgn-extract and Chromium
#          (the readers of the annotated games and their graphs), clang with
#          its sanitizer and libFuzzer runtimes, dpkg-dev and lintian for the
#          Debian package (scripts/package.sh and its test)
#   clang  clang with its runtimes only (the sanitizer and fuzz builds)
#   book   Debian's Polyglot opening book (gnuchess-book)
set -eu
mode=${1:-build}
have() { command -v "$1" >/dev/null 2>&1; }
pkg_missing() { ! dpkg -s "$1" >/dev/null 2>&1; }
if [ "$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi
updated=
install() {
  [ $# -gt 0 ] || return 0
  [ -n "$updated" ] || $SUDO apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

need=()
case $mode in
  build | test)
    have cmake || need+=(cmake)
    have g++ || need+=(g++)
    have make || need+=(make)
    ;;
esac
if [ "$mode" = test ]; then
  pkg_missing libgtest-dev && need+=(libgtest-dev)
  have python3 || need+=(python3)
  for p in xboard xvfb xauth fairymax phalanx hoichess stockfish polyglot pychess gnome-chess \
           xdotool imagemagick gnuplot-nox dpkg-dev lintian pgn-extract chromium \
           python3-numpy python3-matplotlib; do
    pkg_missing "$p" && need+=("$p")
  done
fi
if [ "$mode" = test ] || [ "$mode" = clang ]; then
  have clang++ || need+=(clang)
fi
[ "$mode" = book ] && pkg_missing gnuchess-book && need+=(gnuchess-book)
install "${need[@]+"${need[@]}"}"

# The sanitizer and libFuzzer runtimes come in a package named after the
# major version of the clang that is installed.
if { [ "$mode" = test ] || [ "$mode" = clang ]; } && have clang++ &&
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  version=$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  install "libclang-rt-$version-dev"
fi
