#!/usr/bin/python3
"""Second-tool reader for the image tests: decodes an image with Pillow and writes
its pixels as a binary PPM, printing the file's own mode and size first, so the
tests compare what they wrote against a decoder that is not theirs.

    image_to_ppm.py IMAGE OUT.ppm   -> prints "MODE WIDTH HEIGHT"
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as im:
    im.load()
    print(im.mode, im.width, im.height)
    im.convert("RGB").save(sys.argv[2], format="PPM")
