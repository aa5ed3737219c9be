"""The moves of a game as the engine's exchange log shows them, and a check
that a PGN's movetext tells the same game."""
import re

from clientlib import MOVE


def game_from_exchange(exchange):
    """(fen, moves) of the last game in the log: fen None for the start
    position; moves in coordinate text, both sides, in order."""
    fen, moves = None, []
    for _, d, text in exchange:
        text = text.strip()
        if d == ">":
            if text == "new":
                fen, moves = None, []
            elif text.startswith("setboard "):
                fen, moves = text[9:], []
            elif text.startswith("usermove "):
                moves.append(text[9:])
            elif MOVE.match(text):
                moves.append(text)
            elif text in ("undo", "remove"):
                del moves[len(moves) - (1 if text == "undo" else 2):]
        elif d == "<" and text.startswith("move "):
            moves.append(text[5:].strip())
    return fen, moves


def pgn_moves(pgn):
    """The SAN moves of a PGN's movetext (comments, numbers, result left out)."""
    body = "\n".join(line for line in pgn.splitlines() if not line.startswith("["))
    body = re.sub(r"\{[^}]*\}|\([^)]*\)|\$\d+", " ", body)
    return [t for t in body.split()
            if not re.match(r"^\d+\.+$", t) and t not in ("1-0", "0-1", "1/2-1/2", "*")]


def square(name):
    return "abcdefgh".index(name[0]), int(name[1]) - 1


def start_board():
    board = {}
    for f, piece in enumerate("RNBQKBNR"):
        board[(f, 0)], board[(f, 7)] = piece, piece.lower()
        board[(f, 1)], board[(f, 6)] = "P", "p"
    return board


def san_mismatch(coordinate_moves, san_moves):
    """None when each SAN move names the piece, the target square, the capture
    and the promotion of the coordinate move at its place, else a message.
    Follows the pieces from the start position."""
    if len(coordinate_moves) != len(san_moves):
        return "%d moves in the log, %d in the PGN" % (len(coordinate_moves), len(san_moves))
    board = start_board()
    for i, (move, san) in enumerate(zip(coordinate_moves, san_moves)):
        frm, to = square(move[:2]), square(move[2:4])
        piece = board.get(frm)
        if piece is None:
            return "ply %d: %s moves from an empty square" % (i + 1, move)
        kind = piece.upper()
        castle = kind == "K" and abs(to[0] - frm[0]) == 2
        en_passant = kind == "P" and to[0] != frm[0] and to not in board
        capture = to in board or en_passant
        clean = san.rstrip("+#!?")
        if castle:
            ok = clean == ("O-O" if to[0] == 6 else "O-O-O")
        else:
            m = re.match(r"^([KQRBN]?)([a-h]?[1-8]?)(x?)([a-h][1-8])(=?([QRBN]))?$", clean)
            ok = bool(m) and (m.group(1) or "P") == kind and square(m.group(4)) == to \
                and bool(m.group(3)) == capture \
                and (m.group(6) or "").lower() == move[4:5]
        if not ok:
            return "ply %d: %s in the log, %s in the PGN" % (i + 1, move, san)
        del board[frm]
        if en_passant:
            del board[(to[0], frm[1])]
        if castle:
            rook_from, rook_to = (7, 5) if to[0] == 6 else (0, 3)
            board[(rook_to, frm[1])] = board.pop((rook_from, frm[1]))
        board[to] = piece if len(move) == 4 else \
            (move[4].upper() if piece.isupper() else move[4])
    return None
