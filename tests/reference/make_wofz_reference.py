#!/usr/bin/python3
# Writes tests/engine/data/wofz_reference.txt: w(x + iy) from scipy.special.wofz
# on a grid over x in [-30, 30], y in [0, 30] (dense near the origin, where
# the regions of the engine's method meet). Run with Debian's /usr/bin/python3.
import os
import numpy as np
from scipy.special import wofz

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "engine", "data", "wofz_reference.txt")

points = set()
for x in np.arange(-7.0, 7.0001, 0.23):
    for y in np.arange(0.0, 7.0001, 0.19):
        points.add((x, y))
for x in np.linspace(-30.0, 30.0, 61):
    for y in list(np.linspace(0.0, 30.0, 16)) + [0.01, 0.3]:
        points.add((x, y))
# Points on the region borders and band ends (radius and imaginary part).
for r in (0.9, 1.1, 3.9, 4.1, 5.8, 6.2):
    for angle in np.linspace(0.0, np.pi / 2, 7):
        points.add((r * np.cos(angle), r * np.sin(angle)))
for b in (1.3, 1.5, 1.8, 2.0, 2.5, 2.7, 3.75, 3.85):
    for a in (0.0, 0.5, 1.2, 2.0, 2.9):
        points.add((a, b))

with open(out, "w") as f:
    f.write("# x y Re(w) Im(w), scipy.special.wofz at the single-precision x, y\n")
    for x, y in sorted(points):
        xf = float(np.float32(x))
        yf = float(np.float32(y))
        w = wofz(complex(xf, yf))
        f.write("%.9g %.9g %.17g %.17g\n" % (xf, yf, w.real, w.imag))
