#!/usr/bin/python3
"""Makes the pictures that render_pillow_test.cpp compares the map control against.

Two 80 x 60 source pictures (a scanned-map-like one and a one-pixel checkerboard) are
written as 24-bit BMP files; for every case of CASES the picture the control should
show is worked out with Pillow and written as a binary PPM, and the list of cases
goes to cases.txt. Run from anywhere: python3 tests/geomap/make_render_fixtures.py

Averaging (the control's HALFTONE, the exact area-weighted box filter): reduce(n) at
the integer ratios 1/2 and 1/4; at 3/5 and 4/5 a NEAREST enlargement by 3 or 4
followed by reduce(5), which is the exact area mean (Image.BOX weights whole pixels
and is exact only at integer ratios); at 2 every output pixel lies inside one source
pixel, so resize with the source rectangle as box. Nearest: resize with NEAREST and
the same box. The expected pictures keep Pillow's 8-bit values; the test quantises
them to the control's 5 bits per channel.
"""
import os

import numpy as np
from PIL import Image, ImageDraw

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "geomap", "render")
W, H = 80, 60


def scanned_map():
    rng = np.random.default_rng(20261216)
    yy, xx = np.mgrid[0:H, 0:W]
    # Paper with a slow tint and grain.
    base = np.stack([225 + 20 * np.sin(xx / 13.0), 215 + 15 * np.cos(yy / 9.0), 180 + 25 * np.sin((xx + yy) / 17.0)], -1)
    base += rng.normal(0, 6, base.shape)
    img = Image.fromarray(np.clip(base, 0, 255).astype(np.uint8), "RGB")
    d = ImageDraw.Draw(img)
    # A lake, roads, a river, contour lines and lettering-like specks.
    d.ellipse((48, 8, 70, 24), fill=(120, 170, 225))
    d.line((0, 40, 79, 28), fill=(200, 30, 30), width=2)
    d.line((10, 0, 30, 59), fill=(240, 200, 40), width=1)
    d.line((0, 12, 20, 20, 35, 14, 55, 35, 79, 50), fill=(40, 90, 200), width=1)
    for r in range(6, 40, 7):
        d.arc((-20, 30, -20 + 2 * r + 20, 30 + r), 0, 360, fill=(150, 100, 60))
    for i in range(40):
        x, y = int(rng.integers(0, W)), int(rng.integers(0, H))
        img.putpixel((x, y), (20, 20, 20))
    return img


def checkerboard():
    yy, xx = np.mgrid[0:H, 0:W]
    on = (xx + yy) % 2 == 0
    arr = np.where(on[..., None], np.array([255, 255, 255]), np.array([200, 0, 60]))
    return Image.fromarray(arr.astype(np.uint8), "RGB")


def area_mean(img, num, den):
    """The picture scaled by num / den with the exact area-weighted mean."""
    if num == 1:
        return img.reduce(den)
    big = img.resize((img.width * num, img.height * num), Image.NEAREST)
    return big.reduce(den)


# name, source, magnification as a fraction, averaging, TopLeft, control size
CASES = []
for src in ("map", "checker"):
    CASES += [
        (f"{src}_avg_half", src, (1, 2), True, (0, 0), (40, 30)),
        (f"{src}_avg_half_panned", src, (1, 2), True, (10, 6), (30, 24)),
        (f"{src}_avg_quarter", src, (1, 4), True, (0, 0), (20, 15)),
        (f"{src}_avg_0.6", src, (3, 5), True, (0, 0), (48, 36)),
        (f"{src}_avg_0.8", src, (4, 5), True, (0, 0), (64, 48)),
        (f"{src}_avg_2", src, (2, 1), True, (10, 7), (40, 30)),
    ]
CASES += [
    ("map_near_half", "map", (1, 2), False, (0, 0), (40, 30)),
    ("map_near_0.6", "map", (3, 5), False, (0, 0), (48, 36)),
    ("map_near_0.8", "map", (4, 5), False, (0, 0), (64, 48)),
    ("map_near_2", "map", (2, 1), False, (10, 7), (40, 30)),
]


def expected(img, frac, avg, tl, size):
    num, den = frac
    m = num / den
    if m < 1:
        # The whole map scaled, then the control's part of it from rnd(TopLeft * M).
        sw, sh = round(img.width * m), round(img.height * m)
        scaled = area_mean(img, num, den) if avg else img.resize((sw, sh), Image.NEAREST)
        x0, y0 = round(tl[0] * m), round(tl[1] * m)
        return scaled.crop((x0, y0, x0 + size[0], y0 + size[1]))
    box = (tl[0], tl[1], tl[0] + size[0] / m, tl[1] + size[1] / m)
    return img.resize(size, Image.BOX if avg else Image.NEAREST, box=box)


def main():
    os.makedirs(OUT, exist_ok=True)
    sources = {"map": scanned_map(), "checker": checkerboard()}
    for name, img in sources.items():
        img.save(os.path.join(OUT, name + ".bmp"))
    with open(os.path.join(OUT, "cases.txt"), "w") as f:
        f.write("# name source num den averaging topleft_x topleft_y width height\n")
        for name, src, frac, avg, tl, size in CASES:
            expected(sources[src], frac, avg, tl, size).save(os.path.join(OUT, name + ".ppm"))
            f.write(f"{name} {src} {frac[0]} {frac[1]} {int(avg)} {tl[0]} {tl[1]} {size[0]} {size[1]}\n")


if __name__ == "__main__":
    main()
