#!/usr/bin/env python3
"""Draws the application icon and writes it as one .ico file.

The picture: a dark navy square with rounded corners and, on it, a ring split
down the middle, red on the left and blue on the right, around a white centre
(the two sides of a wrestling mat). Seven square sizes, each stored as a
32-bit RGBA PNG inside the .ico, as Windows expects from Vista on.

Standard library only, and the same bytes on every run, so the carried icon
never changes unless this file does.

    python3 kit/icon/make_icon.py build/app.ico
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 64, 128, 256)

NAVY = (20, 33, 61)
RED = (200, 30, 43)
BLUE = (15, 63, 191)
WHITE = (255, 255, 255)

# Proportions of the picture, as fractions of the icon's side.
CORNER = 0.20        # radius of the square's corners
RING_OUTER = 0.38    # outer radius of the ring
RING_INNER = 0.19    # radius of the white centre


def _coverage(distance):
    """Share of a pixel inside a shape, from the signed distance (in pixels)
    of the pixel's centre to the shape's edge (negative inside)."""
    return min(1.0, max(0.0, 0.5 - distance))


def _rounded_square(x, y, size):
    half = size / 2.0
    r = CORNER * size
    qx = abs(x - half) - (half - r)
    qy = abs(y - half) - (half - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def _over(dst, colour, alpha):
    """Lays a colour with the given coverage over a premultiplied pixel."""
    r, g, b, a = dst
    keep = 1.0 - alpha
    return (colour[0] * alpha + r * keep, colour[1] * alpha + g * keep,
            colour[2] * alpha + b * keep, alpha + a * keep)


def pixels(size):
    """RGBA rows of the picture at one size, 8 bits per channel."""
    c = size / 2.0
    outer, inner = RING_OUTER * size, RING_INNER * size
    rows = []
    for j in range(size):
        row = bytearray()
        y = j + 0.5
        for i in range(size):
            x = i + 0.5
            px = (0.0, 0.0, 0.0, 0.0)
            px = _over(px, NAVY, _coverage(_rounded_square(x, y, size)))
            d = math.hypot(x - c, y - c)
            # The split runs along the centre line, which falls between two
            # pixel columns at every (even) size: no pixel is half red, half blue.
            px = _over(px, RED if x < c else BLUE, _coverage(d - outer))
            px = _over(px, WHITE, _coverage(d - inner))
            r, g, b, a = px
            if a > 0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row += b'\0\0\0\0'
        rows.append(bytes(row))
    return rows


def _chunk(kind, data):
    return (struct.pack('>I', len(data)) + kind + data
            + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(size):
    raw = b''.join(b'\0' + row for row in pixels(size))  # filter "none" on every row
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + _chunk(b'IHDR', header)
            + _chunk(b'IDAT', zlib.compress(raw, 9)) + _chunk(b'IEND', b''))


def ico(sizes=SIZES):
    images = [png(s) for s in sizes]
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries = b''
    for size, data in zip(sizes, images):
        side = size if size < 256 else 0  # 0 stands for 256 in the directory
        entries += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return head + entries + b''.join(images)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: make_icon.py OUT.ico\n')
        return 2
    out = Path(argv[1])
    out.parent.mkdir(parents=True, exist_ok=True)
    tmp = out.with_name(out.name + '.tmp')
    tmp.write_bytes(ico())
    tmp.replace(out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
