#!/usr/bin/python3
"""Draws the pictures compiled into the windows: the maker's logo of the About
box and the program's icon.

Needs Debian's python3-pil (Pillow) and fonts-dejavu-core. Run from anywhere:

    /usr/bin/python3 src/ui/resources/make_images.py

It writes, beside itself:
  halvorwick-logo.jpg  200 x 118, baseline JFIF, YCbCr 4:4:4 (no chroma
                       subsampling), quality chosen so the file is near 10 KB
  kestrum-N.png        the program's icon, N x N with transparency, for N of
                       16, 32 (the windows' own icons, and the Windows
                       program's with make_icon.py), 48, 64, 128 and 256
                       (the desktop's menus and docks, and the Windows
                       program's larger views); each drawn from the same
                       geometry at four times its size or more and reduced,
                       never enlarged from a smaller one

The drawing is deterministic (fixed seed), so the output changes only with
Pillow's encoder.
"""

import io
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

LOGO_SIZE = (200, 118)
# The About box shows the logo as it is; a file near this size keeps detail
# in the gradients without weighing on the executable.
LOGO_TARGET_BYTES = 10 * 1024
ICON_SIZES = (16, 32, 48, 64, 128, 256)

NAVY = (22, 46, 92)
TEAL = (18, 132, 150)
GOLD = (232, 170, 48)


def font(name, size):
    """Loads a DejaVu face; the script stops if fonts-dejavu-core is missing."""
    path = os.path.join(FONT_DIR, name)
    if not os.path.exists(path):
        sys.exit(f"{path} not found: apt-get install fonts-dejavu-core")
    return ImageFont.truetype(path, size)


def lerp(a, b, t):
    """Colour between a and b at t in [0, 1]."""
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def vertical_gradient(size, top, bottom):
    """An RGB picture going from top to bottom colour."""
    w, h = size
    img = Image.new("RGB", size)
    px = img.load()
    for y in range(h):
        c = lerp(top, bottom, y / (h - 1))
        for x in range(w):
            px[x, y] = c
    return img


def add_grain(img, amount, rng):
    """Light paper grain, so the background is not flat."""
    px = img.load()
    w, h = img.size
    for y in range(h):
        for x in range(w):
            d = rng.randint(-amount, amount)
            r, g, b = px[x, y]
            px[x, y] = (max(0, min(255, r + d)), max(0, min(255, g + d)), max(0, min(255, b + d)))
    return img


def emblem(diameter):
    """The maker's emblem: a gradient disc with a gold ring and a white
    stylised H crossed by a swept wing, on transparency."""
    scale = 4  # drawn large and reduced, for smooth edges
    d = diameter * scale
    disc = vertical_gradient((d, d), TEAL, NAVY).convert("RGBA")
    mask = Image.new("L", (d, d), 0)
    ImageDraw.Draw(mask).ellipse((0, 0, d - 1, d - 1), fill=255)
    out = Image.new("RGBA", (d, d), (0, 0, 0, 0))
    out.paste(disc, (0, 0), mask)
    draw = ImageDraw.Draw(out)
    ring = d // 14
    draw.ellipse((ring, ring, d - 1 - ring, d - 1 - ring), outline=GOLD, width=ring)
    # The H: two posts and a bar.
    post_w, top, bottom = d * 0.11, d * 0.27, d * 0.73
    for cx in (d * 0.36, d * 0.64):
        draw.rectangle((cx - post_w / 2, top, cx + post_w / 2, bottom), fill="white")
    draw.rectangle((d * 0.36, d * 0.46, d * 0.64, d * 0.54), fill="white")
    # The wing: a gold sweep over the upper right.
    pts = []
    for i in range(33):
        a = math.radians(200 + i * 4.2)
        pts.append((d / 2 + math.cos(a) * d * 0.30, d * 0.60 + math.sin(a) * d * 0.30))
    for i in range(33):
        a = math.radians(200 + (32 - i) * 4.2)
        pts.append((d / 2 + math.cos(a) * d * 0.22, d * 0.55 + math.sin(a) * d * 0.24))
    draw.polygon(pts, fill=GOLD)
    return out.resize((diameter, diameter), Image.LANCZOS)


def logo():
    """The About box's picture."""
    rng = random.Random(1102)
    img = vertical_gradient(LOGO_SIZE, (255, 255, 255), (214, 228, 240))
    add_grain(img, 5, rng)
    draw = ImageDraw.Draw(img)
    w, h = LOGO_SIZE
    # Faint diagonal rays behind the emblem.
    rays = Image.new("L", LOGO_SIZE, 0)
    rdraw = ImageDraw.Draw(rays)
    for i in range(-10, 24):
        x = i * 12
        rdraw.polygon(((x, 0), (x + 5, 0), (x - 55, h), (x - 60, h)), fill=40)
    rays = rays.filter(ImageFilter.GaussianBlur(1.5))
    img.paste(Image.new("RGB", LOGO_SIZE, (160, 190, 215)), (0, 0), rays)
    # Emblem on the left, the maker's name beside it, a rule and a motto below.
    mark = emblem(62)
    shadow = Image.new("RGBA", mark.size, (0, 0, 0, 0))
    shadow.putalpha(mark.getchannel("A").point(lambda a: a * 70 // 255))
    shadow = shadow.filter(ImageFilter.GaussianBlur(2))
    img.paste(shadow, (11, 18), shadow)
    img.paste(mark, (8, 14), mark)
    name_font = font("DejaVuSans-Bold.ttf", 18)
    text = "Halvorwick"
    tw = draw.textlength(text, font=name_font)
    x0 = 76 + (w - 76 - 6 - tw) / 2
    draw.text((x0 + 1, 32), text, font=name_font, fill=(150, 165, 185))
    draw.text((x0, 31), text, font=name_font, fill=NAVY)
    for x in range(76, w - 8):
        t = (x - 76) / (w - 84)
        draw.line(((x, 56), (x, 57)), fill=lerp(TEAL, GOLD, t))
    motto_font = font("DejaVuSans.ttf", 10)
    motto = "software workshop"
    mw = draw.textlength(motto, font=motto_font)
    draw.text((76 + (w - 84 - mw) / 2, 61), motto, font=motto_font, fill=(70, 90, 120))
    # A band along the bottom, dark to light.
    for y in range(88, h):
        t = (y - 88) / (h - 89)
        for x in range(w):
            s = x / (w - 1)
            c = lerp(lerp(NAVY, TEAL, s), (214, 228, 240), t * 0.85)
            img.putpixel((x, y), c)
    band_font = font("DejaVuSans.ttf", 9)
    band = "tools for files and folders"
    bw = draw.textlength(band, font=band_font)
    draw.text(((w - bw) / 2, 92), band, font=band_font, fill=(255, 255, 255))
    return img


def encode_jpeg(img, quality):
    """Baseline JFIF, 4:4:4, at the given quality."""
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=quality, subsampling=0, progressive=False,
             optimize=False, dpi=(96, 96))
    return buf.getvalue()


def save_logo(img):
    """Writes the logo at the quality whose size comes nearest the target."""
    best = min(range(30, 96), key=lambda q: abs(len(encode_jpeg(img, q)) - LOGO_TARGET_BYTES))
    data = encode_jpeg(img, best)
    path = os.path.join(HERE, "halvorwick-logo.jpg")
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: quality {best}, {len(data)} bytes")


def icon(size):
    """The program's icon: a folder with listing lines, drawn large and reduced.

    The geometry is laid out on a 256-pixel grid. Sizes up to 64 are drawn on
    that grid itself; larger ones on the grid scaled by a whole factor, so
    each is drawn at four times its size at least and its edges come out
    smooth; factor 1 is the 256-pixel grid itself."""
    k = max(1, math.ceil(size * 4 / 256))
    s = 256 * k
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)

    def box(x0, y0, x1, y1):
        # The grid's inclusive pixel box as the same area on the scaled grid.
        return (x0 * k, y0 * k, (x1 + 1) * k - 1, (y1 + 1) * k - 1)

    def point(x, y):
        # A grid pixel's centre on the scaled grid.
        return (x * k + (k - 1) // 2, y * k + (k - 1) // 2)

    # Folder back with its tab.
    draw.rounded_rectangle(box(14, 40, 110, 90), radius=16 * k, fill=(196, 132, 20))
    draw.rounded_rectangle(box(14, 62, 242, 228), radius=20 * k, fill=(214, 150, 28))
    # Sheet of the listing.
    draw.rounded_rectangle(box(50, 24, 210, 200), radius=10 * k, fill=(250, 250, 250), outline=(120, 120, 120),
                           width=6 * k)
    for i, y in enumerate((58, 94, 130, 166)):
        draw.rectangle(box(72, y, 100, y + 16), fill=TEAL)
        draw.rectangle(box(112, y, 188 - (i % 2) * 26, y + 16), fill=NAVY)
    # Folder front, in front of the lower half of the sheet.
    front = [point(14, 120), point(242, 120), point(242, 212), point(14, 212)]
    draw.polygon(front, fill=(236, 176, 52))
    draw.rounded_rectangle(box(14, 120, 242, 232), radius=20 * k, fill=(236, 176, 52))
    draw.line((point(30, 138), point(226, 138)), fill=(250, 206, 110), width=8 * k)
    return img.resize((size, size), Image.LANCZOS)


def main():
    save_logo(logo())
    for size in ICON_SIZES:
        path = os.path.join(HERE, f"kestrum-{size}.png")
        icon(size).save(path, "PNG", optimize=True)
        print(f"{path}: {size} x {size}")


if __name__ == "__main__":
    main()
