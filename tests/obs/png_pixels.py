"""8-bit PNG pictures (grey, RGB, RGBA, non-interlaced) read as RGBA rows
with the standard library alone, and compared."""

import struct
import zlib


def read_png(path):
    """(width, height, bytearray of RGBA rows, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG" % path)
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError("%s: only 8-bit grey, RGB or RGBA, not interlaced" % path)
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    rgba = bytearray()
    for line in rows:
        if channels == 4:
            rgba += line
        else:
            for x in range(width):
                px = line[x * channels:(x + 1) * channels]
                if channels == 1:
                    rgba += bytes((px[0], px[0], px[0], 255))
                elif channels == 2:
                    rgba += bytes((px[0], px[0], px[0], px[1]))
                else:
                    rgba += bytes((px[0], px[1], px[2], 255))
    return width, height, rgba


def difference(a, b):
    """Colour differences of two pictures of one size: (largest, mean,
    share of pixels off by more than 2 levels in any channel). Alpha is
    compared too."""
    wa, ha, pa = a
    wb, hb, pb = b
    if (wa, ha) != (wb, hb):
        raise ValueError("sizes differ: %dx%d and %dx%d" % (wa, ha, wb, hb))
    largest, total, off = 0, 0, 0
    for i in range(0, len(pa), 4):
        d = max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2]), abs(pa[i + 3] - pb[i + 3]))
        largest = max(largest, d)
        total += d
        off += d > 2
    n = wa * ha
    return largest, total / n, off / n
