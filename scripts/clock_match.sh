#!/usr/bin/env bash
# A fastchess match for the clock: how the engine keeps time at a given
# control with a given number of games at once, against Stockfish at Skill
# Level 3 (the default), against itself, or against another build. Prints
# fastchess's report, the machine's load during the run, and the clock
# figures of scripts/clock_report.py: games, losses on time, other
# forfeits, median and longest think, lowest clock left, the lag the runner
# saw, the share of the clock used over 60 moves. Figures only, no pass or
# fail.
#   scripts/clock_match.sh OUT TC GAMES CONCURRENCY
# OUT is the folder for the games, logs and report (replaced), TC a
# fastchess control (1+0.01, 10+0.1, 40/10; st=0.05 for a fixed time a
# move, where the think beyond it is the lag), GAMES an even number of games
# (each opening played with both colours), CONCURRENCY the games at once.
# Environment:
#   ENGINE    the engine under test (default: the Release build of run.sh,
#             profile-guided, built into build-match/)
#   OPPONENT  stockfish (default), self, or the path of another engine
#   OPPONENT_NAME  its name in the games (default: the file's folder name)
#   THREADS   Threads of the engine under test (and of a vendolino
#             opponent), default 1
#   HASH      Hash in MB of both, default 16
#   OVERHEAD  Move Overhead of the engine under test (default: its own)
#   MARGIN    milliseconds fastchess lets a move overrun before it forfeits
#             the game (default 0)
set -eu
cd "$(dirname "$0")/.."
[ $# -eq 4 ] || { sed -n '2,25p' "$0" >&2; exit 2; }
out=$1 tc=$2 games=$3 concurrency=$4
threads=${THREADS:-1}
hash=${HASH:-16}
shared=${VENDOLINO_SHARED:-$(pwd)/../shared}
fastchess=$shared/clients/fastchess/fastchess
openings=$shared/openings/book8.epd
for f in "$fastchess" "$openings"; do
  [ -e "$f" ] || { echo "clock_match.sh: $f is missing" >&2; exit 2; }
done
if [ -z "${ENGINE:-}" ]; then
  scripts/deps.sh build
  scripts/release_build.sh build-match "${VENDOLINO_JOBS:-4}" vendolino
  ENGINE=$(pwd)/build-match/vendolino
fi
engine=$(realpath "$ENGINE")
report=$(pwd)/scripts/clock_report.py
opponent=${OPPONENT:-stockfish}
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
# The engines run in out/, which fastchess also writes its config.json
# into. No book and no tablebases: the openings come from the file.
cd "$out"
printf '[BOOK]\nBook=0\n[TABLEBASE]\nSyzygy=0\n' > vendolino.ini
each=(tc="$tc")
[[ $tc == *=* ]] && each=("$tc")
[ -n "${MARGIN:-}" ] && each+=(timemargin="$MARGIN")
ours=(-engine cmd="$engine" dir="$out" name=vendolino option.Threads="$threads" option.Hash="$hash")
[ -n "${OVERHEAD:-}" ] && ours+=("option.Move Overhead=$OVERHEAD")
case $opponent in
  stockfish)
    theirs=(-engine cmd=/usr/games/stockfish name=stockfish "option.Skill Level=3" option.Hash="$hash") ;;
  self)
    theirs=(-engine cmd="$engine" dir="$out" name=vendolino2 option.Threads="$threads" option.Hash="$hash") ;;
  *)
    name=${OPPONENT_NAME:-$(basename "$(dirname "$(realpath "$opponent")")")}
    theirs=(-engine cmd="$(realpath "$opponent")" dir="$out" name="$name" option.Threads="$threads" option.Hash="$hash") ;;
esac
# The load, sampled every half minute while the match runs.
( while :; do echo "$(date -u +%H:%M:%S) $(cut -d' ' -f1-3 /proc/loadavg)"; sleep 30; done ) > load.log &
sampler=$!
trap 'kill $sampler 2>/dev/null || true' EXIT
echo "machine: $(nproc) cores; $tc, $games games, $concurrency at once, Threads=$threads, Hash=$hash"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$fastchess" "${ours[@]}" "${theirs[@]}" \
  -each "${each[@]}" -rounds $((games / 2)) -games 2 -repeat -concurrency "$concurrency" \
  -openings file="$openings" format=epd order=random -srand 2027 \
  -force-concurrency -ratinginterval 50 -pgnout file="$out/games.pgn" timeleft=true latency=true \
  -log file="$out/fastchess.log" level=warn
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "load during: $(awk '{print $2}' load.log | sort -n | sed -n '1p;$p' | paste -sd' ' | sed 's/ / to /') (the 1-minute figure every 30 s, lowest to highest)"
echo "endings:"
grep -o 'Termination "[^"]*"' games.pgn | sort | uniq -c || true
python3 "$report" games.pgn
