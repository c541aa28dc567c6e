#!/bin/sh
# Regenerates the image fixtures with libjpeg-turbo's command-line tools
# (Debian package libjpeg-turbo-progs); the tests compare the library's decoding
# against the PPM/PGM files djpeg writes for the same input.
set -eu
cd "$(dirname "$0")"
# A 20 x 12 picture with colour gradients and a few hard edges.
/usr/bin/python3 - <<'PY'
w, h = 20, 12
px = bytearray()
for y in range(h):
    for x in range(w):
        r, g, b = x * 255 // (w - 1), y * 255 // (h - 1), 128
        if 4 <= x < 9 and 3 <= y < 8:
            r, g, b = 255, 255, 255
        if x == 15:
            r, g, b = 0, 0, 0
        px += bytes((r, g, b))
open("source.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + px)
PY
cjpeg -quality 90 source.ppm > sample.jpg
cjpeg -quality 90 -grayscale source.ppm > sample_gray.jpg
cjpeg -quality 90 -progressive source.ppm > sample_progressive.jpg
djpeg -pnm sample.jpg > sample.ppm
djpeg -pnm sample_gray.jpg > sample_gray.pgm
djpeg -pnm sample_progressive.jpg > sample_progressive.ppm
djpeg -bmp sample.jpg > sample24.bmp
djpeg -os2 sample.jpg > sample24_os2.bmp
djpeg -bmp -colors 12 sample.jpg > sample8.bmp
djpeg -os2 -colors 12 sample.jpg > sample8_os2.bmp
djpeg -pnm -colors 12 sample.jpg > sample8.ppm
rm source.ppm
