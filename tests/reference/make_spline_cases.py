#!/usr/bin/python3
# Writes tests/app/base/data/spline_cases.txt: cubic splines through small
# tables evaluated by scipy's CubicSpline (natural and clamped ends), also
# beyond the last knot, and tests/app/base/data/curve_cases.txt (below).
# Run with Debian's python3 (python3-scipy, python3-numpy).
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

# tests/app/base/data/curve_cases.txt: the curve routines beside the spline.
# Moving averages (numpy convolution in the middle, plain means of the
# shortened windows at the ends), least-squares lines (numpy polyfit and
# lstsq) and Chebyshev terms (numpy chebvander). Inputs are rounded to single
# precision first, so the references start from the numbers the code sees.
CURVES = os.path.join(os.path.dirname(__file__), "..", "app", "base", "data", "curve_cases.txt")


def single(values):
    return np.array(values, dtype=np.float32).astype(np.float64)


def moving_average(x, y, w):
    n, h = len(x), (w - 1) // 2
    xs, ys = x.copy(), y.copy()
    window = np.ones(w) / w
    xs[h:n - h] = np.convolve(x, window, mode="valid")
    ys[h:n - h] = np.convolve(y, window, mode="valid")
    for j in range(1, h + 1):
        ys[j - 1] = np.mean(y[:h + j])
        ys[n - j] = np.mean(y[n - h - j:])
    return xs, ys


rng = np.random.default_rng(114)
smooth_cases = [
    # uneven x, so the window means of x differ from x
    (single(np.cumsum(rng.uniform(0.5, 1.5, 9))), single(rng.normal(10.0, 3.0, 9)), 3),
    (single(np.cumsum(rng.uniform(0.2, 0.4, 12))), single(50 + 20 * np.sin(np.arange(12.0)) + rng.normal(0, 2, 12)), 5),
    (single(np.arange(7.0)), single([1, 4, 9, 16, 25, 36, 49]), 7),   # the window covers every point
]
line_cases = [
    # x, y, xa, xb
    (single([0.5, 1.5, 2.0, 3.25, 4.0, 6.5]), single([2.1, 3.9, 5.2, 7.4, 9.1, 14.2]), 0.0, 0.0),
    (single([-3.0, -1.0, 2.0, 5.0, 7.5]), single([4.0, 2.5, -0.5, -3.6, -6.0]), -5.0, 10.0),
    (single([10.0, 20.0]), single([3.0, 1.0]), 15.0, 15.0),   # two points: the line through them
]
chebyshev_cases = [
    # n, xmin, xmax, x
    (8, 10.0, 110.0, 37.3),
    (12, -2.0, 3.0, 0.45),
    (100, 5.0, 125.0, 98.6),
    (6, 20.0, 80.0, 95.0),    # beyond xmax: u > 1
    (5, 20.0, 80.0, 12.5),    # below xmin: u < -1
]

with open(CURVES, "w") as f:
    f.write("# smooth n w, then n lines: x y smoothed-x smoothed-y\n")
    f.write("# line n xa xb, then n lines x y, then the end points x y x y of the\n")
    f.write("#   free line (free) and of the line through the origin (origin)\n")
    f.write("# chebyshev n xmin xmax x, then T0 .. T(n-1)\n")
    for x, y, w in smooth_cases:
        xs, ys = moving_average(x, y, w)
        f.write("smooth %d %d\n" % (len(x), w))
        for row in zip(x, y, xs, ys):
            f.write(" ".join("%.9g" % v for v in row) + "\n")
    for x, y, xa, xb in line_cases:
        slope, intercept = np.polyfit(x, y, 1)
        through = np.linalg.lstsq(x[:, None], y, rcond=None)[0][0]
        ends = (xa, xb) if xa != xb else (x.min(), x.max())
        f.write("line %d %.9g %.9g\n" % (len(x), xa, xb))
        for row in zip(x, y):
            f.write("%.9g %.9g\n" % row)
        f.write("free " + " ".join("%.9g %.9g" % (e, intercept + slope * e) for e in ends) + "\n")
        f.write("origin " + " ".join("%.9g %.9g" % (e, through * e) for e in ends) + "\n")
    for n, xmin, xmax, x in chebyshev_cases:
        xmin, xmax, x = single([xmin, xmax, x])
        u = 2 * (x - xmin) / (xmax - xmin) - 1
        t = np.polynomial.chebyshev.chebvander([u], n - 1)[0]
        f.write("chebyshev %d %.9g %.9g %.9g\n" % (n, xmin, xmax, x))
        f.write(" ".join("%.9g" % v for v in t) + "\n")
