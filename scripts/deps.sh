#!/usr/bin/env bash
# Installs what building and testing need when a tool is missing.
# Usage: scripts/deps.sh build|test
set -eu
need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_missing() { ! dpkg -s "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have g++ || need+=(g++)
have make || need+=(make)
if [ "${1:-build}" = test ]; then
  pkg_missing libgtest-dev && need+=(libgtest-dev)
  have python3 || need+=(python3)
  for p in xboard xvfb xauth fairymax phalanx; do pkg_missing "$p" && need+=("$p"); done
  # clang with its sanitizer and libFuzzer runtimes for the sanitizer builds.
  have clang++ || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    need+=(libclang-rt-14-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
