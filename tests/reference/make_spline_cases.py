#!/usr/bin/python3
# Writes tests/app/base/data/spline_cases.txt: cubic splines through small
# tables evaluated by scipy's CubicSpline (natural and clamped ends), also
# beyond the last knot. Run with Debian's python3 (python3-scipy).
import os
import numpy as np
from scipy.interpolate import CubicSpline

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "base", "data", "spline_cases.txt")

cases = [
    # name, x, y, boundary (None natural, else (yp1, ypn)), positions
    ("natural_sine", [0.0, 0.7, 1.5, 2.0, 3.1, 4.0],
     [np.sin(v) for v in [0.0, 0.7, 1.5, 2.0, 3.1, 4.0]], None,
     [-0.5, 0.0, 0.35, 0.7, 1.1, 1.8, 2.5, 3.1, 3.9, 4.0, 4.6]),
    ("natural_steps", [1.0, 2.0, 4.0, 5.0, 8.0],
     [2.0, -1.0, 3.5, 3.0, 0.25], None,
     [1.0, 1.5, 2.0, 3.0, 4.5, 6.0, 7.9, 8.0, 9.0]),
    ("clamped", [0.0, 1.0, 2.5, 3.0],
     [1.0, 2.0, 0.5, 1.5], (0.5, -2.0),
     [0.0, 0.25, 1.0, 1.75, 2.5, 2.8, 3.0, 3.3]),
]

with open(OUT, "w") as f:
    f.write("# name yp1 ypn (natural = 1e30); then knots x y; then positions xs ys\n")
    for name, x, y, bc, xs in cases:
        if bc is None:
            s = CubicSpline(x, y, bc_type="natural")
            yp1 = ypn = 1e30
        else:
            s = CubicSpline(x, y, bc_type=((1, bc[0]), (1, bc[1])))
            yp1, ypn = bc
        f.write("case %s %.9g %.9g\n" % (name, yp1, ypn))
        f.write("knots %d\n" % len(x))
        for a, b in zip(x, y):
            f.write("%.9g %.9g\n" % (a, b))
        f.write("points %d\n" % len(xs))
        for a in xs:
            f.write("%.9g %.9g\n" % (a, float(s(a, extrapolate=True))))
