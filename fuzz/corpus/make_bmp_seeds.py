#!/usr/bin/python3
"""Writes small BMP seeds for fuzz_bmp, one per way of storing pixels that the reader
knows: 1, 4 and 8 bits with palettes, RLE4 and RLE8, 16 bits 5-5-5 and 5-6-5 bit
fields, 24 bits bottom-up and top-down, 32 bits. Run from this folder."""
import struct


def bmp(name, w, h, bits, pixels, palette=(), compression=0, masks=()):
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, len(pixels), 2835, 2835,
                       len(palette), 0)
    extra = b"".join(struct.pack("<I", m) for m in masks)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + len(info) + len(extra) + len(pal)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open("bmp/" + name, "wb") as f:
        f.write(head + info + extra + pal + pixels)


def rows(w, h, bytes_per_row):
    out = b""
    for y in range(h):
        row = bytes((x * 37 + y * 11) & 0xFF for x in range(bytes_per_row))
        out += row + b"\0" * (-len(row) % 4)
    return out


grey = [(v, v, v) for v in range(0, 256, 17)]
bmp("seed1.bmp", 9, 3, 1, rows(9, 3, 2), [(0, 0, 0), (255, 255, 255)])
bmp("seed4.bmp", 5, 4, 4, rows(5, 4, 3), grey)
bmp("seed8.bmp", 5, 4, 8, rows(5, 4, 5), grey * 2)
bmp("seed8_rle.bmp", 6, 3, 8, bytes([3, 1, 0, 3, 4, 5, 6, 0, 0, 0, 2, 0, 1, 2, 2, 7, 0, 0, 0, 1]), grey, 1)
bmp("seed4_rle.bmp", 6, 2, 4, bytes([4, 0x12, 0, 4, 0x34, 0x56, 0, 0, 6, 0x77, 0, 1]), grey, 2)
bmp("seed16_555.bmp", 3, 2, 16, rows(3, 2, 6))
bmp("seed16_565.bmp", 3, 2, 16, rows(3, 2, 6), compression=3, masks=(0xF800, 0x07E0, 0x001F))
bmp("seed24_topdown.bmp", 3, -2, 24, rows(3, 2, 9))
bmp("seed32.bmp", 2, 2, 32, rows(2, 2, 8))
