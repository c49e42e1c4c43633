#!/usr/bin/python3
"""Reference FWHM and gamma curves for the peak-width plot's tests.

Evaluates, in double precision with numpy, the width the refinement gives a
peak at chosen points of the 201-point grid over the RELX range, for the
parameter sets of the fixture in tests/plot/peak_width_plot_test.cpp:
  - every profile but the Voigt ones: sqrt(U tan^2 + V tan + W), the radicand
    taken as 0.0001 when it is 0 or less, plus the size broadening
    size * 57.29578 * lambda / cos(theta) (in degrees two-theta), the sum
    taken as 0.01 when it is 0 or less; the split profile (6) has a second
    curve from its right-side U, V, W with the same size term;
  - the Voigt profiles (3, 5, 9): the Voigt FWHM of the Gaussian width
    sqrt(U tan^2 + V tan + W) (the radicand taken as 1e-4 below 1e-7) and the
    Lorentzian width X / cos(theta) of an isotropic reflection,
    (1.995 G^2 + 1.895 G L + L^2) / (1.995 G + L), without a size term.
The stacking-fault value (STSZ item 1) shifts peaks and leaves widths alone.
gamma is the quadratic shape polynomial. Writes peak_width_reference.txt
beside this script: one line per case and point,
    case index two_theta fwhm1 gamma1 fwhm2 gamma2
(fwhm2 and gamma2 are 0 for the profiles with one parameter set).
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import os
import numpy as np

CU_KA1 = 1.540562
CASES = {
    # name: (profile, lambda, start, end, (U1, V1, W1, U2, V2, W2), (P1 .. P6), (S1, S2))
    "quartz": (6, CU_KA1, 10.0, 110.0, (0.02, -0.01, 0.005, 0.01, 0.0, 0.003),
               (0.5, 0.002, 1.0e-5, 0.3, 0.001, 0.0), (0.03, 0.001)),
    "negative_w": (6, 0.709300, 5.0, 145.0, (0.0, 0.0, -0.1, 0.0, 0.0, -0.1),
                   (0.0, 0.0, 0.0, 0.0, 0.0, 0.0), (0.02, 0.0005)),
    "negative_size": (1, CU_KA1, 20.0, 60.0, (0.0, 0.0, 0.0001, 0.0, 0.0, 0.0),
                      (0.5, 0.0, 0.0, 0.0, 0.0, 0.0), (0.0, -0.01)),
    "bare_root": (1, CU_KA1, 20.0, 60.0, (0.04, -0.02, 0.01, 0.0, 0.0, 0.0),
                  (1.0, -0.01, 0.0, 0.0, 0.0, 0.0), (0.0, 0.0)),
    "voigt": (3, CU_KA1, 10.0, 150.0, (0.02, -0.01, 0.005, 0.0, 0.0, 0.0),
              (0.05, 0.02, 0.0, 0.0, 0.0, 0.0), (0.03, 0.001)),
}
INDICES = [0, 1, 50, 100, 173, 200]


def root_plus_size(u, v, w, t, c, size, lam):
    radicand = u * t**2 + v * t + w
    root = np.sqrt(np.where(radicand > 0.0, radicand, 1e-4))
    width = root + size * 57.29578 * lam / c
    return np.where(width > 0.0, width, 0.01)


def voigt(u, v, w, x_lorentz, t, c):
    g2 = u * t**2 + v * t + w
    g = np.sqrt(np.where(g2 < 1e-7, 1e-4, g2))
    lor = x_lorentz / c
    return (1.995 * g**2 + 1.895 * g * lor + lor**2) / (1.995 * g + lor)


def curves(profile, lam, start, end, width, shape, size_strain):
    x = start + np.arange(201) * (end - start) / 200.0
    theta = np.radians(x / 2.0)
    t, c = np.tan(theta), np.cos(theta)
    u1, v1, w1, u2, v2, w2 = width
    p1, p2, p3, p4, p5, p6 = shape
    size = size_strain[1]
    zero = np.zeros_like(x)
    if profile in (3, 5, 9):
        h1 = voigt(u1, v1, w1, p1, t, c)
    else:
        h1 = root_plus_size(u1, v1, w1, t, c, size, lam)
    g1 = p1 + p2 * x + p3 * x**2
    h2, g2 = zero, zero
    if profile == 6:
        h2 = root_plus_size(u2, v2, w2, t, c, size, lam)
        g2 = p4 + p5 * x + p6 * x**2
    return x, h1, g1, h2, g2


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peak_width_reference.txt")
    with open(out, "w") as f:
        f.write("# case index two_theta fwhm1 gamma1 fwhm2 gamma2\n")
        for name, (profile, lam, start, end, width, shape, ss) in CASES.items():
            x, h1, g1, h2, g2 = curves(profile, lam, start, end, width, shape, ss)
            for i in INDICES:
                f.write(f"{name} {i} {x[i]:.8f} {h1[i]:.8e} {g1[i]:.8e} {h2[i]:.8e} {g2[i]:.8e}\n")


if __name__ == "__main__":
    main()
