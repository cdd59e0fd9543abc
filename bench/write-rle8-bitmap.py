#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later

"""Writes an RLE8 bitmap of WIDTH x HEIGHT pixels to standard output, for the benchmark's memory
figure: every row is stretches of noise (literal codes) between runs of one colour, so the decoder
meets both kinds of drawing code throughout. Netpbm and ImageMagick's defaults cannot write
an RLE8 bitmap this large, hence this script.

    bench/write-rle8-bitmap.py WIDTH HEIGHT > picture.bmp
"""
import random
import struct
import sys


def encoded_row(width, seed):
    rng = random.Random(seed)
    codes = bytearray()
    x = 0
    while x < width:
        literal = min(rng.randrange(3, 255), width - x)
        if literal >= 3:
            pixels = bytes(rng.randrange(256) for _ in range(literal))
            codes += bytes((0, literal)) + pixels + (b"\0" if literal % 2 else b"")
            x += literal
        run = min(rng.randrange(1, 256), width - x)
        if run > 0:
            codes += bytes((run, rng.randrange(256)))
            x += run
    return bytes(codes) + b"\0\0"


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    # A few dozen different rows, repeated: writing 16384 rows of noise one by one in Python
    # would take minutes.
    rows = [encoded_row(width, seed) for seed in range(37)]
    palette = b"".join(bytes((i, 255 - i, (i * 7) % 256, 0)) for i in range(256))
    pixels = bytearray()
    for y in range(height):
        pixels += rows[y % len(rows)]
    pixels[-2:] = b"\0\1"  # the last row ends the bitmap
    offset = 14 + 40 + len(palette)
    out = sys.stdout.buffer
    out.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
    out.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(pixels), 2835, 2835,
                          256, 0))
    out.write(palette)
    out.write(pixels)


main()
