#!/usr/bin/python3
"""Reference values for the steps of two axial-divergence ratios refined on
parameters of their own, on the restraint rig of the least-squares tests
(tests/engine/least_squares_test.cpp), from numpy.

The rig: a 10 A cubic cell, atom 1 fixed at the origin, atoms 2 and 3 on the
a axis at x2 and x3 (least-squares codes 1 and 2), restrained with equal
weights to 1.5 A (atoms 1-2) and 2.5 A (atoms 2-3). The equations of a cycle
are those of the linear least-squares problem J dx = r with
J = [[10, 0], [-10, 10]] and r = (1.5 - 10 x2, 2.5 - 10 (x3 - x2)). Ratio k
sits on code k with multiplier f_k: after the cycle it is v_k + f_k dx_k.

A step of the pair tied at share q (the share of the smaller ratio s of the
sum): minimise |J dx - r|^2 subject to
v_s + f_s dx_s = q / (1 - q) (v_l + f_l dx_l), by substitution (dx_s an
affine function of dx_l) and numpy's lstsq in dx_l.

Each case runs two cycles: the first at the share the pair starts with (the
split waits while the fit has not settled), the second at the share half way
from it to the nearer end (0 or 1/2), where the unconstrained solution would
take the pair past that bound. (The unconstrained solution reaches the same
positions, and so the same ratios, from either cycle's start: v_k - f_k x_k
does not change.) Writes tests/engine/data/axial_pair_reference.txt:
  pair case r1 r2 f1 f2 x2 x3 | the unconstrained solution's share, then
      r1 r2 x2 x3 after cycle 1 and after cycle 2
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import os

import numpy

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'axial_pair_reference.txt')
J = numpy.array([[10.0, 0.0], [-10.0, 10.0]])


def residuals(x):
    return numpy.array([1.5 - 10 * x[0], 2.5 - 10 * (x[1] - x[0])])


def share(v, s):
    return v[s] / (v[0] + v[1])


def tied_step(v, f, x, s, q):
    """The shifts dx of the codes with the pair tied at share q."""
    l = 1 - s
    kappa = q / (1 - q)
    # dx_s = a dx_l + b
    a = kappa * f[l] / f[s]
    b = (kappa * v[l] - v[s]) / f[s]
    r = residuals(x)
    column = numpy.zeros(2)
    column[l] = 1
    column[s] = a
    offset = numpy.zeros(2)
    offset[s] = b
    t = numpy.linalg.lstsq((J @ column).reshape(2, 1), r - J @ offset, rcond=None)[0][0]
    return column * t + offset


def cycles(v, f, x):
    v, f, x = numpy.array(v), numpy.array(f), numpy.array(x)
    s = 0 if v[0] < v[1] else 1
    plain = share(v + f * numpy.linalg.solve(J, residuals(x)), s)
    after = []
    q = share(v, s)
    for cycle in (1, 2):
        if cycle == 2:
            q = q / 2 if q < 0.25 else q + (0.5 - q) / 2
        dx = tied_step(v, f, x, s, q)
        v, x = v + f * dx, x + dx
        after += list(v) + list(x)
    return plain, after


CASES = [
    ('1', (0.6, 0.06), (1.0, -1.0), (0.2, 0.3)),    # near 0
    ('2', (0.27, 0.3), (1.0, -1.0), (0.2, 0.3)),    # near an equal split
]

with open(OUT, 'w') as out:
    for name, v, f, x in CASES:
        plain, after = cycles(v, f, x)
        left = ' '.join('%g' % c for c in list(v) + list(f) + list(x))
        out.write('pair %s %s | %s\n' % (name, left, ' '.join('%.9f' % c for c in [plain] + after)))
