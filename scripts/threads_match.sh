#!/usr/bin/env bash
# The strength that helper threads give: a fastchess match of the engine
# with Threads=4 against itself with one thread, both with a 64 MB table,
# at 10 s + 0.1 s, each opening of ../shared/openings/book8.epd drawn at
# random and played with both colours. Prints fastchess's report, then the
# games' endings from the PGN. Figures only, no pass or fail.
#   scripts/threads_match.sh [ROUNDS] [CONCURRENCY] [THREADS]
# ROUNDS is the number of openings (two games each; default 200),
# CONCURRENCY the games at once (default 3: 15 search threads at 4
# threads), THREADS the first engine's Threads (default 4). The engine is
# the Release build of run.sh (profile-guided, -march=native) in
# build-match/; games, log and fastchess's config go to match-threads/
# (replaced).
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-200}
concurrency=${2:-3}
threads=${3:-4}
shared=${VENDOLINO_SHARED:-$(pwd)/../shared}
fastchess=$shared/clients/fastchess/fastchess
openings=$shared/openings/book8.epd
for f in "$fastchess" "$openings"; do
  [ -e "$f" ] || { echo "threads_match.sh: $f is missing" >&2; exit 2; }
done
scripts/deps.sh build
scripts/release_build.sh build-match "${VENDOLINO_JOBS:-$(nproc)}" vendolino
out=$(pwd)/match-threads
engine=$(pwd)/build-match/vendolino
rm -rf "$out"
mkdir -p "$out"
# fastchess writes its config.json into the folder it runs in.
cd "$out"
# No book and no tablebases: the openings come from the file, and both
# sides search every move.
printf '[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n' > "$out/vendolino.ini"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$fastchess" \
  -engine cmd="$engine" dir="$out" name="threads$threads" \
    option.Threads="$threads" option.Hash=64 \
  -engine cmd="$engine" dir="$out" name=threads1 \
    option.Threads=1 option.Hash=64 \
  -each tc=10+0.1 -rounds "$rounds" -games 2 -repeat -concurrency "$concurrency" \
  -openings file="$openings" format=epd order=random -srand 2026 \
  -ratinginterval 50 -pgnout file="$out/games.pgn" -log file="$out/fastchess.log" level=warn
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "endings:"
grep -o 'Termination "[^"]*"' "$out/games.pgn" | sort | uniq -c || true
grep -o '{[^}]*}' "$out/games.pgn" | grep -iE 'time|illegal|disconnect|stall|crash' | sort | uniq -c || true
