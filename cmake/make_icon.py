#!/usr/bin/env python3
"""Writes the program's icons from the logo: a Windows icon (ICO holding PNG images), or the
PNG files of a freedesktop hicolor icon theme (DIR/<n>x<n>/apps/NAME.png).

    make_icon.py LOGO.png OUT.ico
    make_icon.py LOGO.png --hicolor DIR NAME

The logo is the mark followed by the name; only the mark, the square at the left as tall as
the picture, is legible at icon sizes. Standard library only: PNG is decoded and encoded here.
"""
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256)  # the mark is 240 pixels tall


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit non-interlaced RGB or RGBA is read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    # RGBA, premultiplied as floats, so that averaging does not bleed transparent colour in.
    pixels = []
    for line in rows:
        out = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            alpha = px[3] / 255 if channels == 4 else 1.0
            out.append((px[0] * alpha, px[1] * alpha, px[2] * alpha, alpha))
        pixels.append(out)
    return width, height, pixels


def weights(src, dst):
    """For each output cell, the source cells it covers and how much (area average)."""
    scale = src / dst
    table = []
    for o in range(dst):
        lo, hi = o * scale, (o + 1) * scale
        if scale < 1:  # enlarging: linear between the two nearest source centres
            centre = (o + 0.5) * scale - 0.5
            i = max(0, min(src - 1, int(centre // 1)))
            f = min(max(centre - i, 0.0), 1.0)
            table.append([(i, 1 - f), (min(i + 1, src - 1), f)])
            continue
        cells, i = [], int(lo)
        while i < hi and i < src:
            cover = min(hi, i + 1) - max(lo, i)
            if cover > 1e-9:
                cells.append((i, cover / scale))
            i += 1
        table.append(cells)
    return table


def resample(pixels, size):
    height, width = len(pixels), len(pixels[0])
    across, down = weights(width, size), weights(height, size)
    rows = []
    for line in pixels:
        rows.append([tuple(sum(line[i][k] * w for i, w in cells) for k in range(4))
                     for cells in across])
    return [[tuple(sum(rows[i][x][k] * w for i, w in cells) for k in range(4))
             for x in range(size)] for cells in down]


def png_bytes(pixels):
    size = len(pixels)
    raw = bytearray()
    for line in pixels:
        raw.append(0)
        for r, g, b, a in line:
            if a <= 1e-6:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(min(255, round(v / a)) for v in (r, g, b)) + bytes([round(a * 255)])

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def read_mark(path):
    width, height, pixels = read_png(path)
    side = min(width, height)
    return [line[:side] for line in pixels[:side]]


def write_hicolor(mark, folder, name):
    for size in HICOLOR_SIZES:
        apps = os.path.join(folder, f"{size}x{size}", "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, name + ".png"), "wb") as f:
            f.write(png_bytes(resample(mark, size)))


def main():
    if len(sys.argv) == 5 and sys.argv[2] == "--hicolor":
        write_hicolor(read_mark(sys.argv[1]), sys.argv[3], sys.argv[4])
        return
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py LOGO.png OUT.ico | make_icon.py LOGO.png --hicolor DIR NAME")
    mark = read_mark(sys.argv[1])
    images = [png_bytes(resample(mark, size)) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        # 0 in the directory means 256.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[2], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
