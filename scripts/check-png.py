#!/usr/bin/env python3
"""Checks a picture: a PNG of the given size (or at least the given size, with +) whose pixels
are not all alike.

    check-png.py FILE.png WIDTH HEIGHT      exactly that size
    check-png.py FILE.png +WIDTH +HEIGHT    at least that size
"""
import struct
import sys
import zlib


def main():
    path, want_w, want_h = sys.argv[1], sys.argv[2], sys.argv[3]
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print(f"{path}: not a PNG")
        return 1
    at, width, height, depth, colour, idat = 8, 0, 0, 0, 0, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0]:
            print(f"{path}: chunk {kind!r} fails its CRC")
            return 1
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None:
        print(f"{path}: depth {depth}, colour type {colour}: not 8-bit RGB(A)")
        return 1
    raw = zlib.decompress(idat)
    row = width * channels
    if len(raw) != (row + 1) * height:
        print(f"{path}: {len(raw)} bytes of pixels for {width}x{height}")
        return 1
    for want, got, name in ((want_w, width, "width"), (want_h, height, "height")):
        least = want.startswith("+")
        n = int(want.lstrip("+"))
        if (least and got < n) or (not least and got != n):
            print(f"{path}: {name} {got}, wanted {want}")
            return 1
    # A blank picture's rows are all alike; a drawn panel has rows of many kinds.
    distinct = {raw[y * (row + 1):(y + 1) * (row + 1)] for y in range(height)}
    if len(distinct) < 10:
        print(f"{path}: the picture is blank ({len(distinct)} kinds of row)")
        return 1
    print(f"{path}: {width}x{height}, {len(distinct)} distinct rows")
    return 0


if __name__ == "__main__":
    sys.exit(main())
