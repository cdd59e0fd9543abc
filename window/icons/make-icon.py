#!/usr/bin/env python3
"""Draws MAINICON, Quadrino's 32 x 32 two-colour icon, and writes it as a 1-bit palette PNG.

The picture is a small table of 5 x 5 cells whose filled cells form a picture (a hill under a
sun), which is what the program makes of a bitmap: a table of painted cells. Run it from anywhere; it rewrites
quadrino.png beside itself.
"""
import pathlib
import struct
import zlib

SIZE = 32
CELL = 5          # inside of a cell, in pixels
CELLS = 5         # cells per side; lines are one pixel, so the table spans 31 pixels
INK = (0x1A, 0x3C, 0x8C)
PAPER = (0xFF, 0xFF, 0xFF)

# Which cells are filled, top row first.
PICTURE = [
    "....#",
    "..#..",
    ".###.",
    "#####",
    "#####",
]


def pixels():
    grid = [[0] * SIZE for _ in range(SIZE)]
    pitch = CELL + 1
    span = CELLS * pitch + 1
    for y in range(span):
        for x in range(span):
            on_line = x % pitch == 0 or y % pitch == 0
            # A filled cell keeps a one-pixel paper margin inside its lines, so the table stays
            # readable where the picture is solid.
            inner = 1 <= x % pitch - 1 < CELL - 1 and 1 <= y % pitch - 1 < CELL - 1
            filled = not on_line and inner and PICTURE[y // pitch][x // pitch] == "#"
            grid[y][x] = 1 if on_line or filled else 0
    return grid


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(grid):
    rows = b""
    for row in grid:
        packed = bytearray(SIZE // 8)
        for x, bit in enumerate(row):
            if bit:
                packed[x // 8] |= 0x80 >> (x % 8)
        rows += b"\x00" + bytes(packed)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 1, 3, 0, 0, 0)
    palette = bytes(PAPER + INK)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    target = pathlib.Path(__file__).with_name("quadrino.png")
    target.write_bytes(png(pixels()))
