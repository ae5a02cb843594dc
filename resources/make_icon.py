#!/usr/bin/env python3
"""Draws the program's icon: a white microphone on a red record mark, 48 x 48, RGBA PNG.

Needs only the standard library. Usage: make_icon.py [OUTPUT]  (default: corvane.png beside
this script). Shapes are sampled 4 x 4 per pixel for smooth edges."""
import math
import os
import struct
import sys
import zlib

SIZE = 48
SUB = 4


def in_capsule(x, y):
    # Microphone head: a rounded rectangle from x 19..29, y 9..29.
    cx, r = 24.0, 5.0
    if 14.0 <= y <= 24.0:
        return abs(x - cx) <= r
    for ey in (14.0, 24.0):
        if math.hypot(x - cx, y - ey) <= r:
            return True
    return False


def in_holder(x, y):
    # The U-shaped holder below the head: a half ring around (24, 22).
    d = math.hypot(x - 24.0, y - 22.0)
    return y >= 22.0 and 8.0 <= d <= 10.2


def in_stand(x, y):
    stem = abs(x - 24.0) <= 1.2 and 31.0 <= y <= 37.0
    base = abs(x - 24.0) <= 6.0 and 36.0 <= y <= 38.4
    return stem or base


def in_disc(x, y):
    return math.hypot(x - 24.0, y - 24.0) <= 22.5


def in_ring(x, y):
    return 21.0 <= math.hypot(x - 24.0, y - 24.0) <= 22.5


def pixel(px, py):
    acc = [0.0, 0.0, 0.0, 0.0]
    n = SUB * SUB
    for sy in range(SUB):
        for sx in range(SUB):
            x = px + (sx + 0.5) / SUB
            y = py + (sy + 0.5) / SUB
            if in_capsule(x, y) or in_holder(x, y) or in_stand(x, y):
                rgb = (250, 250, 250)
            elif in_ring(x, y):
                rgb = (140, 20, 24)
            elif in_disc(x, y):
                # A little light from the top left.
                shade = 1.0 - 0.25 * ((x + y) / (2 * SIZE))
                rgb = (int(214 * shade), int(38 * shade), int(44 * shade))
            else:
                continue
            acc[0] += rgb[0]
            acc[1] += rgb[1]
            acc[2] += rgb[2]
            acc[3] += 1
    if acc[3] == 0:
        return (0, 0, 0, 0)
    return (round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
            round(255 * acc[3] / n))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corvane.png")
    rows = bytearray()
    for py in range(SIZE):
        rows.append(0)  # filter: none
        for px in range(SIZE):
            rows.extend(pixel(px, py))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
