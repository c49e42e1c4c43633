#!/usr/bin/python3
"""Reference values for the engine's metric, spline calibration and
background basis, from gemmi, scipy and numpy.

Writes tests/engine/data/metric_reference.txt with three kinds of lines:
  metric a b c alpha beta gamma | g11 g22 g33 g12 g13 g23
      the 1/d^2 coefficients of the cell (already in the form its Laue class
      imposes), from gemmi's reciprocal cell;
  spline x1 y1 x2 y2 ... | t q1 t1 q2 t2 ...
      a natural cubic spline through the knots (scipy), its second
      derivatives at the knots and its values at nominal positions q;
  chebyshev u | T0 .. T24 from numpy's chebvander.
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import math
import os

import gemmi
import numpy
from numpy.polynomial import chebyshev
from scipy.interpolate import CubicSpline

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'metric_reference.txt')

CELLS = [
    (4.0, 4.0, 4.0, 90, 90, 90),
    (5.43, 5.43, 7.11, 90, 90, 90),
    (3.21, 3.21, 5.21, 90, 90, 120),
    (5.13, 5.13, 5.13, 55.3, 55.3, 55.3),
    (5.1, 6.2, 7.3, 90, 104.5, 90),
    (5.1, 6.2, 7.3, 90, 90, 97.0),
    (5.1, 6.2, 7.3, 81.0, 96.5, 102.3),
]


def metric_lines():
    for cell in CELLS:
        r = gemmi.UnitCell(*cell).reciprocal()
        rad = math.radians
        g = (r.a ** 2, r.b ** 2, r.c ** 2,
             2 * r.a * r.b * math.cos(rad(r.gamma)),
             2 * r.a * r.c * math.cos(rad(r.beta)),
             2 * r.b * r.c * math.cos(rad(r.alpha)))
        yield 'metric %s | %s' % (' '.join('%g' % v for v in cell),
                                  ' '.join('%.9e' % v for v in g))


def spline_lines():
    x = numpy.array([10.0, 20.0, 30.0, 40.0])
    y = numpy.array([10.05, 20.2, 30.1, 40.3])
    cs = CubicSpline(x, y, bc_type='natural')
    curvature = cs(x, 2)
    knots = ' '.join('%.6f %.6f %.9f' % t for t in zip(x, y, curvature))
    q = numpy.arange(12.0, 38.0, 2.5)
    values = ' '.join('%.6f %.9f' % t for t in zip(q, cs(q)))
    yield 'spline %s | %s' % (knots, values)


def chebyshev_lines():
    for u in (-1.0, -0.73, -0.2, 0.0, 0.31, 0.5, 0.88, 1.0):
        row = chebyshev.chebvander(numpy.array([u]), 24)[0]
        yield 'chebyshev %g | %s' % (u, ' '.join('%.9e' % v for v in row))


def main():
    lines = ['# gemmi %s, numpy %s' % (gemmi.__version__, numpy.__version__)]
    lines += list(metric_lines()) + list(spline_lines()) + list(chebyshev_lines())
    with open(OUT, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
