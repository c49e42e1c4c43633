#!/usr/bin/python3
"""Reference values for the final output of a run, worked out in double
precision from the definitions of the quantities (no engine code involved).

Writes tests/engine/data/final_output_reference.txt with three kinds of lines:
  correction g1 g2 g3 start end | corr
      the angle correction g1 + g2 cos(T/2) + g3 sin(T), T = (end - start) / 2;
  fourier h k l phase | Fobs^2 esd-term sin(theta)/lambda Fcalc^2 angle c3 pos
      the Fourier lines of the test run of final_output_test.cpp, from its
      intensities (Icalc, Iobs, sigma as worked out by hand in the test);
  crystallinity lambda start step lower upper | At Ab cryst1 cryst2
      for observed counts and background given on the line after them as
      "counts yobs... | background...".
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'final_output_reference.txt')
LAMBDA = 1.5406


def correction(g1, g2, g3, start, end):
    t = (end - start) * 0.5
    return g1 + g2 * math.cos(math.radians(t / 2)) + g3 * math.sin(math.radians(t))


# (h, k, l, phase, Icalc, Iobs, sigma, c3, phase angle, pos) of the reflections
# the test run writes, in file order.
FOURIER = [
    (1, 0, 0, 1, 1000.0, 300.0, 20.0, 2.0, 0.5, 10.0),
    (1, 1, 0, 1, 400.0, 300.0, 10.0, 1.0, 1.0, 11.0),
    (2, 0, 0, 1, 200.0, -20.0, 5.0, 1.0, 3.0, 15.0),
    (2, 1, 0, 1, 300.0, 350.0, 20.0, 1.0, 0.25, 17.75),
    (1, 0, 0, 2, 100.0, 0.0, 0.0, 1.0, 0.0, 12.0),
    (0, 0, 2, 2, 200.0, 200.0, 10.0, 1.0, 2.0, 16.0),
]


def fourier_reals(icalc, iobs, sigma, c3, angle, pos):
    iobs = max(iobs, 0.0)
    fobs = math.sqrt(iobs / c3) if iobs > 0.001 else 0.0
    return [iobs / c3, 2 * fobs * math.sqrt(sigma / c3), math.sin(math.radians(pos / 2)) / LAMBDA,
            icalc / c3, angle, c3, pos]


def crystallinity(start, step, lower, upper, yobs, background):
    def q(two_theta):
        return 2 * math.sin(math.radians(two_theta / 2)) / LAMBDA
    at = ab = so = sb = 0.0
    for i, (y, b) in enumerate(zip(yobs, background)):
        tt = start + step * i
        dq = q(tt) - q(tt - step)
        if tt < lower or tt > upper:
            continue
        at += dq * y * q(tt) ** 2
        ab += dq * b * q(tt) ** 2
        so += y
        sb += b
    return at, ab, 100 * (at - ab) / at if at > 0 else 0.0, 100 * (so - sb) / so if so > 0 else 0.0


def main():
    lines = []
    for g in [(0.1, 0.2, 0.3, 10.0, 17.75), (-0.05, 0.0, 0.0, 10.0, 20.0), (0.0, 0.15, -0.4, 5.0, 125.0)]:
        lines.append('correction %g %g %g %g %g | %.9e' % (*g, correction(*g)))
    for h, k, l, p, icalc, iobs, sigma, c3, angle, pos in FOURIER:
        reals = fourier_reals(icalc, iobs, sigma, c3, angle, pos)
        lines.append('fourier %d %d %d %d | ' % (h, k, l, p) + ' '.join('%.9e' % v for v in reals))
    cases = [
        (20.0, 0.5, 20.0, 21.0, [10, 30, 10], [10, 10, 10]),
        (20.0, 0.5, 20.5, 21.0, [10, 30, 15, 40], [5, 10, 20, 10]),
    ]
    for start, step, lower, upper, yobs, background in cases:
        at, ab, c1, c2 = crystallinity(start, step, lower, upper, yobs, background)
        lines.append('crystallinity %g %g %g %g | %.9e %.9e %.9e %.9e' % (start, step, lower, upper, at, ab, c1, c2))
        lines.append('counts ' + ' '.join('%g' % v for v in yobs) + ' | ' + ' '.join('%g' % v for v in background))
    with open(OUT, 'w') as out:
        out.write('# worked out in double precision by make_final_output_reference.py\n')
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
