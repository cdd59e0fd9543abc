#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later

"""Draws MAINICON, Quadrino's 32 x 32 two-colour icon, and writes it as a 1-bit palette PNG, and
the same design as a scalable SVG drawing on a 32-unit grid, from which the build makes the other
sizes of the icon theme.

The picture is a small table of 5 x 5 cells whose filled cells form a picture (a hill under a
sun), which is what the program makes of a bitmap: a table of painted cells. Run it from anywhere; it rewrites
quadrino.png and quadrino.svg beside itself.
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


def svg():
    """The drawing behind pixels(): each line and each filled cell's ink is one rectangle."""
    pitch = CELL + 1
    span = CELLS * pitch + 1
    ink = "#%02x%02x%02x" % INK
    paper = "#%02x%02x%02x" % PAPER
    shapes = [f'<rect width="{SIZE}" height="{SIZE}" fill="{paper}"/>']
    for line in range(CELLS + 1):
        shapes.append(f'<rect x="{line * pitch}" width="1" height="{span}"/>')
        shapes.append(f'<rect y="{line * pitch}" width="{span}" height="1"/>')
    for row, cells in enumerate(PICTURE):
        for column, cell in enumerate(cells):
            if cell == "#":
                # The ink keeps the same one-pixel paper margin inside the cell as in pixels().
                shapes.append(f'<rect x="{column * pitch + 2}" y="{row * pitch + 2}" '
                              f'width="{CELL - 2}" height="{CELL - 2}"/>')
    body = "\n  ".join(shapes[1:])
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">\n'
            f'  {shapes[0]}\n'
            f'  <g fill="{ink}" shape-rendering="crispEdges">\n  {body}\n  </g>\n'
            '</svg>\n')


if __name__ == "__main__":
    here = pathlib.Path(__file__).parent
    (here / "quadrino.png").write_bytes(png(pixels()))
    (here / "quadrino.svg").write_text(svg())
