#!/usr/bin/python3
"""Reference values of the automatic-divergence correction factor
f = 1 / (sin(theta * 0.0153201 + 0.1947787) - 0.19355), theta = 2theta / 2
in degrees and the sine taken of the radian argument, evaluated in double
precision with Python's math module.

Writes tests/engine/data/pattern_divergence.txt: one line per angle,
"2theta factor". Run once with Debian's /usr/bin/python3; the output is
committed.
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'pattern_divergence.txt')

ANGLES = [0.75, 2.0, 5.0, 10.0, 20.0, 45.0, 60.0, 90.0, 120.0, 150.0]


def factor(two_theta):
    theta = two_theta * 0.5
    return 1.0 / (math.sin(theta * 0.0153201 + 0.1947787) - 0.19355)


with open(OUT, 'w') as out:
    out.write('# 2theta factor (automatic-divergence correction)\n')
    for angle in ANGLES:
        out.write('%.4f %.9g\n' % (angle, factor(angle)))
