#!/usr/bin/env python3
"""Reads an X screen dump (xwd -root -silent: ZPixmap, 24 or 32 bits per pixel) on stdin.
    screen_picture.py png FILE            saves it as an RGB PNG
    screen_picture.py count RRGGBB [TOL]  prints "COUNT LEFT TOP RIGHT BOTTOM" of the pixels of
                                          that colour (within TOL per channel); "0" for none
"""
import struct
import sys
import zlib


def read_dump(data):
    """Returns width, height and rows of RGB bytes."""
    if len(data) < 100:
        raise SystemExit("screen_picture: no screen dump on stdin")
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = fields[0], fields[1], fields[2]
    width, height, byte_order = fields[4], fields[5], fields[7]
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit("screen_picture: only 24- or 32-bit ZPixmap dumps")
    if masks != (0xFF0000, 0xFF00, 0xFF):
        raise SystemExit("screen_picture: unexpected colour masks")
    step = bits_per_pixel // 8
    start = header_size + 12 * ncolors
    if len(data) < start + bytes_per_line * height:
        raise SystemExit("screen_picture: truncated dump")
    # Byte offsets of red, green and blue inside one pixel.
    r, g, b = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + step * width]
        rgb = bytearray(3 * width)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[r::step], row[g::step], row[b::step]
        rows.append(bytes(rgb))
    return width, height, rows


def save_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def count(rows, wanted, tolerance):
    total, left, top, right, bottom = 0, None, None, None, None
    for y, row in enumerate(rows):
        for x, (pr, pg, pb) in enumerate(zip(row[0::3], row[1::3], row[2::3])):
            if (abs(pr - wanted[0]) <= tolerance and abs(pg - wanted[1]) <= tolerance
                    and abs(pb - wanted[2]) <= tolerance):
                total += 1
                left = x if left is None else min(left, x)
                right = x if right is None else max(right, x)
                top = y if top is None else top
                bottom = y
    return f"{total} {left} {top} {right} {bottom}" if total else "0"


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("png", "count"):
        raise SystemExit(__doc__)
    width, height, rows = read_dump(sys.stdin.buffer.read())
    if sys.argv[1] == "png":
        save_png(sys.argv[2], width, height, rows)
    else:
        tolerance = int(sys.argv[3]) if len(sys.argv) > 3 else 0
        print(count(rows, bytes.fromhex(sys.argv[2]), tolerance))


main()
