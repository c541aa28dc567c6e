#!/usr/bin/python3
"""Expected views of the scripted drag zoom in mouse_gestures_test.cpp.

A 500 x 400 control at magnification 1 with TopLeft (0, 0); the gesture begins at
(250, 200) and each move applies factor = 1 - 0.05 (sx - x) / W + (sy - y) / H to the
current magnification (moves without a positive factor change nothing), keeping the
map pixel at the centre of the view: C = rint(W / m / 2) + TopLeft, then
TopLeft = C - rint(W / m' / 2). numpy.rint rounds halves to even.
"""
import numpy as np

W, H = 500.0, 400.0
sx, sy = 250.0, 200.0
moves = [(260, 180), (270, 150), (240, 120), (230, 210), (250, 300), (300, 390),
         (100, 50), (0, 0), (500, 400), (500, 399), (499, 0), (250, 200)]
mag, tl = 1.0, np.array([0.0, 0.0])
for x, y in moves:
    f = 1.0 - 0.05 * (sx - x) / W + (sy - y) / H
    if f > 0 and np.isfinite(f):
        c = np.rint(np.array([W, H]) / mag / 2) + tl
        mag = min(max(mag * f, 1e-4), 1e4)
        tl = c - np.rint(np.array([W, H]) / mag / 2)
    print(f"      {{{x}, {y}, {mag!r}, {{{int(tl[0])}, {int(tl[1])}}}}},")
