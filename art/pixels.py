#!/usr/bin/python3
"""Writes a PNG's pixels as the program shows them, for its resources (art/CMakeLists.txt).

    pixels.py IN.png OUT.pixels [WIDTHxHEIGHT]

OUT is little-endian 32-bit words: width, height, 1 if any pixel is not opaque (else 0), then the
rows from the top, each pixel 0xAARRGGBB with its colour premultiplied by its alpha: Qt's
ARGB32_Premultiplied on a little-endian machine, so the program shows the words where they lie.
WIDTHxHEIGHT keeps only the picture's top-left corner of that size.

Python's standard library alone (zlib), for the 8-bit RGB and RGBA pictures make_art.py writes.
"""

import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    at, idat, header = 8, [], None
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        sys.exit(f"{path}: only 8-bit RGB or RGBA without interlacing is read here")
    return width, height, channels, zlib.decompress(b"".join(idat))


def rows(width, channels, raw, count):
    """The first `count` rows, unfiltered (PNG's filters 0 to 4 for whole bytes)."""
    stride = width * channels
    previous = bytearray(stride)
    for y in range(count):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                row[i] = (row[i] + row[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                row[i] = (row[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = row[i - channels] if i >= channels else 0
                row[i] = (row[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = row[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                nearest = a if pa <= pb and pa <= pc else b if pb <= pc else c
                row[i] = (row[i] + nearest) & 0xFF
        elif kind != 0:
            sys.exit(f"unknown PNG filter {kind}")
        yield row
        previous = row


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    width, height, channels, raw = read_png(sys.argv[1])
    keep_width, keep_height = width, height
    if len(sys.argv) == 4:
        keep_width, keep_height = (int(n) for n in sys.argv[3].lower().split("x"))
        if not (0 < keep_width <= width and 0 < keep_height <= height):
            sys.exit(f"{sys.argv[1]} is {width}x{height}: no corner of {sys.argv[3]}")
    words, translucent = bytearray(), 0
    for row in rows(width, channels, raw, keep_height):
        row = row[:keep_width * channels]
        line = bytearray(keep_width * 4)
        if channels == 3:
            line[0::4], line[1::4], line[2::4] = row[2::3], row[1::3], row[0::3]
            line[3::4] = b"\xff" * keep_width
        else:
            for x in range(keep_width):
                r, g, b, a = row[4 * x:4 * x + 4]
                translucent |= a != 255
                # Rounded as Qt premultiplies 8-bit channels: (c * a + 127) / 255.
                line[4 * x:4 * x + 4] = bytes(
                    ((b * a + 127) // 255, (g * a + 127) // 255, (r * a + 127) // 255, a))
        words += line
    with open(sys.argv[2], "wb") as f:
        f.write(struct.pack("<3I", keep_width, keep_height, int(translucent)))
        f.write(words)


if __name__ == "__main__":
    main()
