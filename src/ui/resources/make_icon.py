#!/usr/bin/python3
"""Makes the Windows program's icon, kestrum.ico, from the icon pictures
beside this file (kestrum-N.png, drawn by make_images.py), largest first:
  256 x 256  the PNG file itself, as the system takes a 256-pixel image
             (Explorer's extra-large view)
  48 x 48    32 bits, alpha in its fourth byte, with the AND mask of the
             fully transparent pixels (Explorer's large view)
  32 x 32,   16 colours, in the standard 16-colour palette, each pixel the
  16 x 16    nearest palette colour, pixels less than half opaque
             transparent (the windows' own icons: the frame, the task bar)

Needs only Python's standard library. Run from anywhere:

    /usr/bin/python3 src/ui/resources/make_icon.py

The output depends only on the pictures; it is kept in the tree, so the
build needs no image tools.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The standard 16-colour palette, in the order of the system's.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def read_png(data, path):
    """The RGBA rows of `data`, an 8-bit RGBA, non-interlaced PNG (the file `path`)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not 8-bit RGBA, non-interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return width, height, rows


def nearest(rgb):
    return min(range(16), key=lambda i: sum((p - q) ** 2 for p, q in zip(PALETTE[i], rgb)))


def icon_image(width, height, rows):
    """A 4-bit bitmap with its AND mask, bottom row first, as an icon directory holds it."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    xor_stride = ((width * 4 + 31) // 32) * 4
    and_stride = ((width + 31) // 32) * 4
    xor, mask = b"", b""
    for row in reversed(rows):
        line = bytearray(xor_stride)
        bits = bytearray(and_stride)
        for x, (r, g, b, a) in enumerate(row):
            index = nearest((r, g, b)) if a >= 128 else 0
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(line)
        mask += bytes(bits)
    return header + palette + xor + mask


def icon_image_32(width, height, rows):
    """A 32-bit BGRA bitmap with its AND mask, bottom row first, as an icon directory holds it."""
    and_stride = ((width + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         width * height * 4 + and_stride * height, 0, 0, 0, 0)
    xor, mask = b"", b""
    for row in reversed(rows):
        bits = bytearray(and_stride)
        for x, (r, g, b, a) in enumerate(row):
            xor += struct.pack("<BBBB", b, g, r, a)
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def main():
    # (size, its image, colours and bits per pixel in the directory)
    images = []
    for size in (256, 48, 32, 16):
        path = os.path.join(HERE, f"kestrum-{size}.png")
        with open(path, "rb") as f:
            data = f.read()
        width, height, rows = read_png(data, path)
        assert (width, height) == (size, size), f"{path}: not {size} x {size}"
        if size == 256:
            images.append((size, data, 0, 32))
        elif size == 48:
            images.append((size, icon_image_32(width, height, rows), 0, 32))
        else:
            images.append((size, icon_image(width, height, rows), 16, 4))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data, colours, bits in images:
        # A width or height of 256 is written as 0.
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data, _, _ in images)
    with open(os.path.join(HERE, "kestrum.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
