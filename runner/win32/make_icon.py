#!/usr/bin/env python3
"""Writes the program icon: a "Q" mark, white on the application's primary
blue, as an .ico file of PNG images at the sizes Windows asks for.

Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
PRIMARY = (0x31, 0x5D, 0xD5)
WHITE = (0xFF, 0xFF, 0xFF)
SAMPLES = 3  # per axis, for smooth edges


def inside_rounded_square(x, y):
    # Unit square with corners of radius 0.22.
    r = 0.22
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= 1 and 0 <= y <= 1


def inside_mark(x, y):
    # A ring with a short tail toward the lower right.
    d = math.hypot(x - 0.48, y - 0.47)
    if 0.19 <= d <= 0.285:
        return True
    # Tail: a thick segment from (0.56, 0.57) to (0.76, 0.77).
    ax, ay, bx, by = 0.57, 0.58, 0.77, 0.78
    t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * (bx - ax)), y - (ay + t * (by - ay))) <= 0.05


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            cover = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if inside_rounded_square(x, y):
                        cover += 1
                        if inside_mark(x, y):
                            mark += 1
            n = SAMPLES * SAMPLES
            if cover == 0:
                row += bytes(4)
                continue
            w = mark / cover
            colour = [round(PRIMARY[i] * (1 - w) + WHITE[i] * w) for i in range(3)]
            row += bytes(colour + [round(255 * cover / n)])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    images = [render(s) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
