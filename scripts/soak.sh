#!/usr/bin/env bash
# Soak: many fast games under the real xboard GUI (headless) against peer
# engines, half of them with pondering, then one table of what went wrong.
# Usage: scripts/soak.sh [GAMES_PER_RUN] [PARALLEL]
#   GAMES_PER_RUN  games of each of the eight runs below (default 25: 200 games)
#   PARALLEL       runs played at the same time (default 2)
# Output: soak-STAMP/ with one folder per run (PGN, xboard log, summary.json)
# and soak-STAMP/report.txt. Exit status 1 when any game was lost on time,
# forfeited for an illegal move, or the engine crashed or disconnected.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
per=${1:-25}
parallel=${2:-2}
shared=${VENDOLINO_SHARED:-$root/../shared}
match=$shared/tools/match.py
[ -f "$match" ] || { echo "soak: $match is missing"; exit 3; }
scripts/deps.sh test
for p in phalanx hoichess; do
  dpkg -s "$p" >/dev/null 2>&1 || apt-get install -y -qq --no-install-recommends "$p" || true
done

cmake --preset release -B build-soak -DVENDOLINO_TESTS=OFF >/dev/null
cmake --build build-soak -j"${VENDOLINO_JOBS:-$(nproc)}" --target vendolino >/dev/null
engine=$root/build-soak/vendolino

out=$root/soak-$(date +%Y%m%d-%H%M%S)
mkdir -p "$out/engine"
# The engine's folder: small tables (xboard sends its own memory size as
# well), the shared book and tablebases when they are there.
{
  echo "[ENGINE]"
  echo "HashSize=64"
  echo "PawnHashSize=8"
  echo "[BOOK]"
  if [ -f "$shared/books/book.bin" ]; then echo "BookFile=$shared/books/book.bin"; else echo "Book=0"; fi
  echo "[TABLEBASE]"
  if [ -d "$shared/syzygy" ]; then echo "SyzygyPath=$shared/syzygy"; else echo "Syzygy=0"; fi
} > "$out/engine/vendolino.ini"

# name | time control | ponder flag | peer (the fairymax package crashes on
# fractional increments, so the increment games go to the other peers)
runs=(
  "fmx-40-10|40/10||fairymax"
  "fmx-40-10-p|40/10|--ponder|fairymax"
  "phx-40-10|40/10||phalanx"
  "phx-40-10-p|40/10|--ponder|phalanx"
  "phx-1-01|1+0.1||phalanx"
  "phx-1-01-p|1+0.1|--ponder|phalanx"
  "hoi-1-01|1+0.1||hoichess"
  "hoi-1-01-p|1+0.1|--ponder|hoichess"
)

play() {
  IFS='|' read -r name tc ponder peer <<<"$1"
  command -v "/usr/games/$peer" >/dev/null 2>&1 || peer=fairymax
  python3 "$match" -n "$per" --tc "$tc" $ponder --engine-dir "$out/engine" \
    --out "$out/$name" "$engine" "$peer" >"$out/$name.log" 2>&1 || true
  echo "soak: $name done"
}

active=0
for r in "${runs[@]}"; do
  play "$r" &
  active=$((active + 1))
  if [ "$active" -ge "$parallel" ]; then wait -n || true; active=$((active - 1)); fi
done
wait || true

python3 - "$out" <<'EOF' | tee "$out/report.txt"
import json, os, sys
out = sys.argv[1]
tot = dict(games=0, wins=0, draws=0, losses=0, time=0, illegal=0, crashes=0, peer_time=0)
print('%-14s %6s %5s %5s %5s %5s %7s %7s %9s' % ('run', 'games', 'win', 'draw', 'loss',
      'time', 'illegal', 'crashes', 'peer-time'))
for name in sorted(os.listdir(out)):
    f = os.path.join(out, name, 'summary.json')
    if not os.path.isfile(f):
        continue
    s = json.load(open(f))
    row = dict(games=s['games_played'], wins=s['wins'], draws=s['draws'], losses=s['losses'],
               time=s['lost_on_time']['engine'],
               illegal=s['illegal_move_forfeits']['engine'] + sum(
                   1 for m in s['illegal_moves_reported_by_xboard'] if m['by'] == 'engine'),
               crashes=len(s['crashes']['engine']), peer_time=s['lost_on_time']['peer'])
    for k in tot:
        tot[k] += row[k]
    print('%-14s %6d %5d %5d %5d %5d %7d %7d %9d' % (name, row['games'], row['wins'], row['draws'],
          row['losses'], row['time'], row['illegal'], row['crashes'], row['peer_time']))
    for c in s['crashes']['engine']:
        print('    crash/disconnect: ' + c)
    if s.get('stopped'):
        print('    stopped: ' + s['stopped'])
print('%-14s %6d %5d %5d %5d %5d %7d %7d %9d' % ('total', tot['games'], tot['wins'], tot['draws'],
      tot['losses'], tot['time'], tot['illegal'], tot['crashes'], tot['peer_time']))
print('engine losses on time %d, illegal moves %d, crashes and disconnects %d'
      % (tot['time'], tot['illegal'], tot['crashes']))
sys.exit(1 if tot['time'] or tot['illegal'] or tot['crashes'] else 0)
EOF
