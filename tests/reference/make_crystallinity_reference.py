#!/usr/bin/python3
"""Reference crystallinities for the crystallinity command's tests.

Writes a small pattern summary file in the run's layout (2-theta F7.3,
observed, calculated and background F12.1, the tick mark I2) and, for a few pairs of limits, the two crystallinities
computed with numpy from their definition: the share of the observed
intensity above the background, weighted with s^2 ds (s = 2 sin(2theta/114)
/ lambda, ds from the line before) and unweighted, over the lines after the
first whose 2-theta lies within the limits (inclusive).

Output: tests/phases/data/crystallinity_summary.sum and
tests/phases/data/crystallinity_reference.txt. Run once with Debian's python3.
"""
import os

import numpy as np

LAMBDA = 1.54051
here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "phases", "data")

tt = 10.0 + 0.5 * np.arange(60)
bg = 100.0 + 2.0 * tt
obs = bg + 400.0 * np.exp(-0.5 * ((tt - 25.0) / 1.2) ** 2) + 250.0 * np.exp(-0.5 * ((tt - 33.0) / 0.8) ** 2)
calc = obs - 3.0
with open(os.path.join(out, "crystallinity_summary.sum"), "w") as f:
    for row in zip(tt, obs, calc, bg):
        f.write("%7.3f%12.1f%12.1f%12.1f 0\n" % row)
# Read back as the file holds them.
tt, obs, calc, bg = np.loadtxt(os.path.join(out, "crystallinity_summary.sum"), usecols=(0, 1, 2, 3)).T

s = 2.0 * np.sin(tt / 114.0) / LAMBDA
ds = np.diff(s)
cases = [(0.0, 180.0), (20.0, 30.0), (24.5, 24.5), (30.0, 20.0), (0.0, 0.0)]
with open(os.path.join(out, "crystallinity_reference.txt"), "w") as f:
    for low, high in cases:
        a = b = c = d = 0.0
        for i in range(1, len(tt)):
            if tt[i] < low:
                continue
            if tt[i] > high:
                break
            w = ds[i - 1] * s[i] ** 2
            a += obs[i] * w
            b += bg[i] * w
            c += obs[i]
            d += bg[i]
        weighted = (a - b) * 100.0 / a if a > 0 else 0.0
        unweighted = (c - d) * 100.0 / c if c > 0 else 0.0
        f.write("%.2f %.2f %.6f %.6f\n" % (low, high, weighted, unweighted))
