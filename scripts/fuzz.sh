#!/usr/bin/env bash
# Coverage-guided fuzzing of the engine's inputs with libFuzzer (clang).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]    or    scripts/fuzz.sh build
#   SECONDS  time of each target (default 30); VENDOLINO_JOBS targets
#            (default: every core) run side by side
#   TARGET   fen ini book tb engine uci (default: all)
# Builds build-fuzz/ (clang, -fsanitize=fuzzer,address,undefined), makes the
# seed corpora from real data (test positions, the shipped settings file,
# slices of the shared books, copies of the shared tablebases) and fuzzes.
# The corpora grow in build-fuzz/corpus/ from run to run. An input that
# breaks a target is kept in build-fuzz/crashes/TARGET/ and the exit status
# is 1; replay one with build-fuzz/tests/fuzz/TARGET_fuzz FILE, and add it to
# tests/fuzz/regressions/TARGET/ once it is fixed.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fen ini book tb engine uci)
shared=${VENDOLINO_SHARED:-$root/../shared}
jobs=${VENDOLINO_JOBS:-$(nproc)}
[ "$jobs" -le 16 ] || jobs=16

scripts/deps.sh clang
# The same build holds the sanitized engine and tests (scripts/sanitize.sh).
cmake --preset asan -DVENDOLINO_SHARED="$shared" >/dev/null
if [ "$seconds" = build ]; then
  cmake --build build-fuzz -j"$jobs" --target vendolino vendolino_tests vendolino_e2e_tests \
    vendolino_slow_tests vendolino_stress fen_fuzz ini_fuzz book_fuzz tb_fuzz engine_fuzz uci_fuzz
  exit 0
fi
cmake --build build-fuzz -j"$jobs" --target "${targets[@]/%/_fuzz}" >/dev/null

corpus=$root/build-fuzz/corpus
mkdir -p "$corpus"/{fen,ini,book,tb,engine,uci}

# FEN: the console's test positions and the tablebase test cases.
grep -o '"[^"]*/[^"]* [wb] [^"]*"' shell/console.cpp tests/board/*.cpp 2>/dev/null |
  sed 's/^[^"]*"//; s/"$//' | sort -u | split -l 1 - "$corpus/fen/src-"
if [ -d "$shared/TestSyzygy" ]; then
  cat "$shared"/TestSyzygy/*.txt | cut -d, -f1 | head -200 | split -l 1 - "$corpus/fen/tb-"
fi
cp tests/fuzz/seeds/fen/* "$corpus/fen/" 2>/dev/null || true

# Settings: the shipped file and hand-written oddities.
cp vendolino.ini "$corpus/ini/shipped.ini"
cp tests/fuzz/seeds/ini/* "$corpus/ini/" 2>/dev/null || true

# Books: slices of the real books, among them the entries of the initial
# position and of 1.e4, and the first and last entries of each file.
if ls "$shared"/books/*.bin >/dev/null 2>&1; then
  python3 - "$corpus/book" "$shared"/books/*.bin <<'EOF'
import os, struct, sys
out = sys.argv[1]
keys = [0x463b96181691fc9c, 0x823c9b50fd114196]
for path in sys.argv[2:]:
    data = open(path, 'rb').read()
    n = len(data) // 16
    name = os.path.basename(path)[:-4]
    def put(tag, first, count):
        first = max(0, min(first, n - 1))
        chunk = data[first * 16:(first + count) * 16]
        open(os.path.join(out, '%s-%s' % (name, tag)), 'wb').write(chunk)
    put('head', 0, 64)
    put('tail', n - 64, 64)
    for key in keys:
        lo, hi = 0, n
        while lo < hi:
            mid = (lo + hi) // 2
            if struct.unpack('>Q', data[mid * 16:mid * 16 + 8])[0] < key: lo = mid + 1
            else: hi = mid
        put('%x' % key, lo - 16, 48)
EOF
fi

# Tablebases: a selector byte (material index, bit 7 for the DTZ file) and
# the real file; the order of the materials is the one in tb_fuzz.cpp.
materials=(KQvK KRvK KPvK KBvKP KRvKR KQvKQ KRPvK KBvKN KNNvK KPvKP KQvKR KRvKP)
for i in "${!materials[@]}"; do
  for z in 0 1; do
    ext=rtbw; [ "$z" = 1 ] && ext=rtbz
    f=$shared/syzygy/${materials[$i]}.$ext
    [ -f "$f" ] || continue
    [ "$(stat -c %s "$f")" -le 65536 ] || continue
    { printf "\\$(printf '%03o' $((i + 128 * z)))"; cat "$f"; } > "$corpus/tb/${materials[$i]}.$ext"
  done
done

# Command loops: console and xboard sessions.
cp tests/fuzz/seeds/engine/* "$corpus/engine/"
cp tests/fuzz/seeds/uci/* "$corpus/uci/"

declare -A maxlen=([fen]=512 [ini]=4096 [book]=4096 [tb]=70000 [engine]=2048 [uci]=2048)
# At most $jobs targets at a time; each leaves its exit status in a file.
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  mkdir -p "build-fuzz/crashes/$t"
  rm -f "build-fuzz/fuzz-$t.status"
  (
    cd build-fuzz
    status=0
    ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
      "tests/fuzz/${t}_fuzz" "$corpus/$t" -max_total_time="$seconds" -max_len="${maxlen[$t]}" \
      -timeout=25 -rss_limit_mb=3072 -artifact_prefix="$root/build-fuzz/crashes/$t/" -print_final_stats=1 \
      >"fuzz-$t.log" 2>&1 || status=$?
    echo "$status" >"fuzz-$t.status"
  ) &
  running=$((running + 1))
done
wait || true

status=0
for t in "${targets[@]}"; do
  if [ "$(cat "build-fuzz/fuzz-$t.status" 2>/dev/null)" = 0 ]; then
    echo "fuzz $t: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/fuzz-$t.log" | grep -o '[0-9]*$') runs"
  else
    status=1
    echo "fuzz $t: FAILED (build-fuzz/fuzz-$t.log, inputs in build-fuzz/crashes/$t/)"
    grep -m3 -E 'ERROR|fuzz check failed|runtime error' "build-fuzz/fuzz-$t.log" || true
  fi
done
exit $status
