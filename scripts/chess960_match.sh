#!/usr/bin/env bash
# Double Chess960 strength: a fastchess match of the engine against
# Stockfish at Skill Level 3, 10 s + 0.1 s, from start positions in which
# white and black each have a start position of their own, drawn at random
# (seeded) and played with both colours. Prints fastchess's report, then
# the games' endings from the PGN. Figures only, no pass or fail.
#   scripts/chess960_match.sh [ROUNDS] [CONCURRENCY]
# ROUNDS is the number of start positions (two games each; default 100),
# CONCURRENCY the games at once (default 4). The engine is the Release
# build of run.sh (profile-guided, -march=native) in build-match/; games,
# openings, log and fastchess's config go to match-chess960/ (replaced).
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-100}
concurrency=${2:-4}
shared=${VENDOLINO_SHARED:-$(pwd)/../shared}
fastchess=$shared/clients/fastchess/fastchess
stockfish=/usr/games/stockfish
for f in "$fastchess" "$stockfish"; do
  [ -e "$f" ] || { echo "chess960_match.sh: $f is missing" >&2; exit 2; }
done
scripts/deps.sh build
scripts/release_build.sh build-match "${VENDOLINO_JOBS:-$(nproc)}" vendolino
out=$(pwd)/match-chess960
engine=$(pwd)/build-match/vendolino
rm -rf "$out"
mkdir -p "$out"
# Start position n of Chess960 (518 the standard one): bishops, queen and
# knights by the digits of n, then rook, king, rook on the squares left.
python3 - "$rounds" > "$out/double960.epd" <<'PY'
import random, sys
def rank(n):
    b = [None] * 8
    n, r = divmod(n, 4); b[2 * r + 1] = "B"
    n, r = divmod(n, 4); b[2 * r] = "B"
    def place(piece, index):
        free = [i for i in range(8) if b[i] is None]
        b[free[index]] = piece
    n, r = divmod(n, 6); place("Q", r)
    pair = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    place("N", pair[1]); place("N", pair[0])
    place("R", 0); place("K", 0); place("R", 0)
    return "".join(b)
random.seed(2026)
for _ in range(int(sys.argv[1])):
    white, black = random.randrange(960), random.randrange(960)
    print(f"{rank(black).lower()}/pppppppp/8/8/8/8/PPPPPPPP/{rank(white)} w KQkq -")
PY
# fastchess writes its config.json into the folder it runs in.
cd "$out"
printf '[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n' > "$out/vendolino.ini"
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$fastchess" \
  -engine cmd="$engine" dir="$out" name=vendolino option.Hash=64 \
  -engine cmd="$stockfish" name=stockfish "option.Skill Level=3" option.Hash=16 \
  -each tc=10+0.1 -rounds "$rounds" -games 2 -repeat -concurrency "$concurrency" \
  -variant fischerandom -openings file="$out/double960.epd" format=epd order=sequential \
  -ratinginterval 50 -pgnout file="$out/games.pgn" -log file="$out/fastchess.log" level=warn
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "endings:"
grep -o 'Termination "[^"]*"' "$out/games.pgn" | sort | uniq -c || true
grep -o '{[^}]*}' "$out/games.pgn" | grep -iE 'time|illegal|disconnect|stall|crash' | sort | uniq -c || true
