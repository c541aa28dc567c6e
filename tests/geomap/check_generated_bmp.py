#!/usr/bin/python3
"""Reads a generated map's 4-bit BMP with Pillow and prints what mapgen_file_test.cpp
expects of it: size, bit depth, pixel offset, the colours of the outlines and the
rows and columns of the dashed silver grid lines.

The test makes the map of 40.3..45.0 (step 1) by 7.5..12.2 (step 2) on 520 x 460
pixels. Keep a copy of its image and read it:
  VRK_KEEP_GENERATED_BMP=/tmp/gen.bmp build/<dir>/tests/test_geomap \\
      --gtest_filter=MapGenFile.WritesA4BitBmpAndItsCalibrationAndLoadsThem
  python3 tests/geomap/check_generated_bmp.py /tmp/gen.bmp
Worked by hand: rows 370, 285, 200, 115 (parallels 41..44) and columns 79, 275,
470 (meridians 8, 10, 12); the script asserts them too.
"""
import sys

from PIL import Image

SILVER, BLACK, WHITE = (192, 192, 192), (0, 0, 0), (255, 255, 255)

img = Image.open(sys.argv[1])
raw = open(sys.argv[1], "rb").read()
print("format", img.format, "mode", img.mode, "size", img.size, "bits", img.info.get("bits"),
      "compression", img.info.get("compression"), "pixel offset", int.from_bytes(raw[10:14], "little"),
      "file size", len(raw))
assert img.format == "BMP" and img.mode == "P" and img.size == (520, 460)
rgb = img.convert("RGB")
w, h = img.size
rows = [y for y in range(31, h - 30) if rgb.getpixel((31, y)) == SILVER]
cols = [x for x in range(31, w - 30) if rgb.getpixel((x, 31)) == SILVER]
print("grid rows", rows, "grid columns", cols)
assert rows == [115, 200, 285, 370] and cols == [79, 275, 470]
for p in [(200, 30), (200, 430), (490, 200), (30, 210), (26, 26)]:
    assert rgb.getpixel(p) == BLACK, p
for p in [(29, 26), (0, 0), (519, 459)]:
    assert rgb.getpixel(p) == WHITE, p
print("outlines at 30 and 26 as expected; used colours",
      sorted(set(c for _, c in rgb.getcolors(16))))
