#!/usr/bin/env python3
"""Draws the engine's logo for xboard's engine menu: 130 x 66 pixels, a
pawn on a strip of board squares over the name. Usage: draw_logo.py OUT.png"""
import struct
import sys
import zlib

W, H = 130, 66
BACK = (250, 246, 236)
DARK = (46, 58, 89)
LIGHT = (214, 196, 160)
INK = (46, 58, 89)

# 5 x 7 letters of the name, one string per row.
GLYPHS = {
    "v": ["     ", "     ", "X   X", "X   X", "X   X", " X X ", "  X  "],
    "e": ["     ", "     ", " XXX ", "X   X", "XXXXX", "X    ", " XXXX"],
    "n": ["     ", "     ", "XXXX ", "X   X", "X   X", "X   X", "X   X"],
    "d": ["    X", "    X", " XXXX", "X   X", "X   X", "X   X", " XXXX"],
    "o": ["     ", "     ", " XXX ", "X   X", "X   X", "X   X", " XXX "],
    "l": [" XX  ", "  X  ", "  X  ", "  X  ", "  X  ", "  X  ", " XXX "],
    "i": ["  X  ", "     ", " XX  ", "  X  ", "  X  ", "  X  ", " XXX "],
}


def in_pawn(x, y, cx, top):
    """The pawn's outline: a head, a neck, a body widening to a base."""
    dy = y - top
    if 0 <= dy < 12:  # head, a circle of radius 6
        return (x - cx) ** 2 + (dy - 6) ** 2 <= 36
    if 12 <= dy < 15:  # collar
        return abs(x - cx) <= 7
    if 15 <= dy < 28:  # body, widening downwards
        return abs(x - cx) <= 4 + (dy - 15) * 6 // 13
    if 28 <= dy < 32:  # base
        return abs(x - cx) <= 12
    return False


def draw():
    px = [[BACK] * W for _ in range(H)]
    # a strip of eight squares under the pawn
    for i in range(8):
        for y in range(34, 42):
            for x in range(13 + i * 13, 13 + (i + 1) * 13):
                px[y][x] = DARK if i % 2 == 0 else LIGHT
    for y in range(2, 34):
        for x in range(W):
            if in_pawn(x, y, W // 2, 2):
                px[y][x] = DARK
    # the name, two pixels per dot, centred
    name = "vendolino"
    scale = 2
    width = len(name) * 6 * scale - scale
    left, top = (W - width) // 2, 48
    for n, letter in enumerate(name):
        for row, bits in enumerate(GLYPHS[letter]):
            for col, bit in enumerate(bits):
                if bit != "X":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px[top + row * scale + sy][left + (n * 6 + col) * scale + sx] = INK
    return px


def png(px):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(png(draw()))
