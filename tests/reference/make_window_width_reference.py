#!/usr/bin/python3
"""Reference widths of the reflection windows of the Voigt profiles, for
tests/engine/peak_width_test.cpp.

A cubic phase of edge 4 A (1/d^2 = (h^2 + k^2 + l^2) / 16) with the width
parameters U, V, W (Gaussian FWHM G = sqrt(U t^2 + V t + W), t = tan theta,
the radicand taken as 1e-4 below 1e-7) and X, Y (Lorentzian FWHM
L = (X + Y |cos phi|) / cos theta, phi the angle between h k l and the
anisotropy vector v). The Voigt FWHM of a Gaussian width g G is
    V(g) = (1.995 (g G)^2 + 1.895 g G L + L^2) / (1.995 g G + L).
Profile function 9 scales G at a point d degrees from the peak (d the point's
corrected two-theta minus the peak position P) by
    w(d) = 2 / (1 + exp(T sign(d) d^2 / s)),  s = sin(half the point's two-theta),
which grows with |d| on the side where T sign(d) < 0 (below the peak for
T > 0) towards 2, and is 1 everywhere for T = 0. With T other than 0 the
window of profile 9 is the wider of G and L (each held to the peak base, the
Gaussian one, up to twice as wide, to half of it), whatever T and the peak
base; otherwise it is V(1), the width of profile 3 (and of 5, which ignores
T). The column g is the Gaussian factor of the Voigt width taken (0 where
the window is max(G, L)).

Writes tests/engine/data/window_width_reference.txt:
    name profile T B P U V W X Y vh vk vl h k l | g window_width
Run once with Debian's /usr/bin/python3 (standard library only); the output
is committed.
"""
import math
import os

CASES = [
    # name, profile, T, B, P (two-theta), U, V, W, X, Y, v, hkl
    ("voigt_3", 3, 0.05, 8.0, 40.0, 0.01, 0.0, 0.005, 0.8, 0.0, (0, 0, 1), (1, 1, 1)),
    ("voigt_5", 5, 0.05, 8.0, 40.0, 0.01, 0.0, 0.005, 0.8, 0.0, (0, 0, 1), (1, 1, 1)),
    ("no_asymmetry", 9, 0.0, 8.0, 40.0, 0.01, 0.0, 0.005, 0.8, 0.0, (0, 0, 1), (1, 1, 1)),
    ("small_below", 9, 0.002, 8.0, 40.0, 0.01, 0.0, 0.005, 0.8, 0.0, (0, 0, 1), (1, 1, 1)),
    ("small_above", 9, -0.002, 8.0, 40.0, 0.01, 0.0, 0.005, 0.8, 0.0, (0, 0, 1), (1, 1, 1)),
    ("gaussian_wide", 9, 0.01, 10.0, 70.0, 0.5, -0.1, 0.3, 0.05, 0.0, (0, 0, 1), (2, 2, 0)),
    ("anisotropic", 9, 0.02, 6.0, 55.0, 0.02, 0.0, 0.01, 0.3, 0.4, (0, 0, 1), (1, 0, 2)),
    ("strong", 9, 2.0, 8.0, 90.0, 0.05, 0.0, 0.05, 0.2, 0.0, (0, 0, 1), (3, 1, 1)),
    ("end_below_zero", 9, 0.5, 8.0, 6.0, 0.0, 0.0, 0.01, 1.0, 0.0, (0, 0, 1), (1, 0, 0)),
    ("no_peak_base", 9, 0.5, 0.0, 40.0, 0.01, 0.0, 0.005, 0.8, 0.0, (0, 0, 1), (1, 1, 1)),
]


def widths(p, u, v, w, x, y, vec, hkl):
    t = math.tan(math.radians(p / 2.0))
    g2 = u * t * t + v * t + w
    gauss = math.sqrt(1e-4 if g2 < 1e-7 else g2)
    cos2 = 0.0
    if y != 0.0:
        q = sum(i * i for i in hkl)
        pv = sum(i * i for i in vec)
        r = sum(a * b for a, b in zip(hkl, vec))
        if q > 0 and pv > 0:
            cos2 = r * r / (pv * q)
    lorentz = math.sqrt(1.0 + t * t) * (x + y * math.sqrt(cos2))
    return gauss, lorentz


def voigt(g, gauss, lorentz):
    G = g * gauss
    return (1.995 * G * G + 1.895 * G * lorentz + lorentz * lorentz) / (1.995 * G + lorentz)


def window(profile, T, gauss, lorentz):
    if profile == 9 and T != 0.0:
        return 0.0, max(gauss, lorentz)
    return 1.0, voigt(1.0, gauss, lorentz)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "data",
                       "window_width_reference.txt")
    with open(out, "w") as f:
        f.write("# name profile T B P U V W X Y vh vk vl h k l | g window_width\n")
        for name, profile, T, B, p, u, v, w, x, y, vec, hkl in CASES:
            gauss, lorentz = widths(p, u, v, w, x, y, vec, hkl)
            g, width = window(profile, T, gauss, lorentz)
            f.write(f"{name} {profile} {T} {B} {p} {u} {v} {w} {x} {y} {vec[0]} {vec[1]} {vec[2]} "
                    f"{hkl[0]} {hkl[1]} {hkl[2]} | {g:.10f} {width:.8e}\n")


if __name__ == "__main__":
    main()
