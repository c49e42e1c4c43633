#!/usr/bin/python3
"""Reference FWHM and gamma curves for the peak-width plot's tests.

Evaluates, in double precision with numpy, the Caglioti width with its strain
and size terms and the quadratic shape parameter at chosen points of the
201-point grid over the RELX range, for the parameter sets of the fixture in
tests/plot/peak_width_plot_test.cpp. Writes peak_width_reference.txt beside
this script: one line per case and point,
    case index two_theta fwhm1 gamma1 fwhm2 gamma2
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import os
import numpy as np

CASES = {
    # name: (start, end, (U1, V1, W1, U2, V2, W2), (P1 .. P6), (S1, S2))
    "quartz": (10.0, 110.0, (0.02, -0.01, 0.005, 0.01, 0.0, 0.003),
               (0.5, 0.002, 1.0e-5, 0.3, 0.001, 0.0), (0.03, 0.01)),
    "negative_w": (5.0, 145.0, (0.0, 0.0, -0.1, 0.0, 0.0, -0.1),
                   (0.0, 0.0, 0.0, 0.0, 0.0, 0.0), (0.02, 0.005)),
    "bare_root": (20.0, 60.0, (0.04, -0.02, 0.01, 0.0, 0.0, 0.0),
                  (1.0, -0.01, 0.0, 0.0, 0.0, 0.0), (0.0, 0.0)),
}
INDICES = [0, 1, 50, 100, 173, 200]


def curves(start, end, width, shape, size_strain):
    x = start + np.arange(201) * (end - start) / 200.0
    theta = np.radians(x / 2.0)
    t, c = np.tan(theta), np.cos(theta)
    u1, v1, w1, u2, v2, w2 = width
    p1, p2, p3, p4, p5, p6 = shape
    s1, s2 = size_strain
    h1 = np.sqrt(np.clip(u1 * t**2 + v1 * t + w1, 0.0, None)) + s1 * t + s2 / c
    h2 = np.sqrt(np.clip(u2 * t**2 + v2 * t + w2, 0.0, None))
    g1 = p1 + p2 * x + p3 * x**2
    g2 = p4 + p5 * x + p6 * x**2
    return x, h1, g1, h2, g2


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peak_width_reference.txt")
    with open(out, "w") as f:
        f.write("# case index two_theta fwhm1 gamma1 fwhm2 gamma2\n")
        for name, (start, end, width, shape, ss) in CASES.items():
            x, h1, g1, h2, g2 = curves(start, end, width, shape, ss)
            for i in INDICES:
                f.write(f"{name} {i} {x[i]:.8f} {h1[i]:.8e} {g1[i]:.8e} {h2[i]:.8e} {g2[i]:.8e}\n")


if __name__ == "__main__":
    main()
