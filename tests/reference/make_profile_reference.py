#!/usr/bin/python3
# Writes tests/engine/data/profile_reference.txt: reference values of the
# Voigt profile (scipy.special.voigt_profile) and of the axial-divergence
# profile (direct adaptive integration with scipy.integrate.quad of the
# weight function times the pseudo-Voigt). Run with Debian's /usr/bin/python3.
import math
import os
import numpy as np
from scipy.integrate import quad
from scipy.special import voigt_profile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "engine", "data", "profile_reference.txt")
DEG = 180.0 / math.pi


def voigt(delta, hg, c, tan_theta):
    # Gaussian FWHM hg; Lorentzian FWHM c / cos(theta).
    sigma = hg / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    gamma = 0.5 * c * math.sqrt(1.0 + tan_theta ** 2)
    return voigt_profile(delta, sigma, gamma)


def pseudo_voigt(x, eta, h):
    # Unit-area pseudo-Voigt with the Gaussian cut at 6 FWHM.
    g = 0.0
    if abs(x) / h <= 6.0:
        g = math.exp(-(2.0 * math.sqrt(math.log(2.0)) * x / h) ** 2) * 2.0 * math.sqrt(math.log(2.0) / math.pi) / h
    lor = (2.0 / math.pi) * h / (4.0 * x * x + h * h)
    return (1.0 - eta) * g + eta * lor


def axial(eta, h, r1, r2, two_theta, p):
    # Weight function of the two ratios, integrated over the contributing angles.
    c = math.cos(p / DEG)
    infl = p
    if r1 != 0.0 and r2 != 0.0:
        pp = math.sqrt((r1 - r2) ** 2 + 1.0) * c
        infl = math.acos(pp) * DEG if abs(pp) <= 1.0 else p
    q = math.sqrt((r1 + r2) ** 2 + 1.0) * c
    low = math.acos(q) * DEG if abs(q) <= 1.0 else (0.0 if q > 1.0 else 180.0)
    if r1 == 0.0 or r2 == 0.0:
        infl = low  # nothing below the inflection when the smaller ratio is 0

    def weight(delta):
        cd = math.cos(delta / DEG)
        excess = cd * cd - c * c
        g = abs(c) / math.sqrt(excess) if excess > 0.0 else 0.0
        if abs(delta - low) > abs(infl - low):
            return (g * (r1 + r2) - 1.0) / cd
        return 2.0 * min(r1, r2) * g / cd

    # delta = p - (p - low) v^2 takes the 1/sqrt singularity at delta = p away.
    span = p - low

    def integrand(v, with_profile):
        delta = p - span * v * v
        w = weight(delta) * 2.0 * span * v
        return w * pseudo_voigt(two_theta - delta, eta, h) if with_profile else w

    kink = [math.sqrt(abs((p - infl) / span))] if infl not in (p, low) else []
    opts = dict(points=kink or None, limit=500, epsabs=0.0, epsrel=1e-8)
    top = quad(integrand, 0.0, 1.0, args=(True,), **opts)[0]
    bottom = quad(integrand, 0.0, 1.0, args=(False,), **opts)[0]
    return top / bottom


with open(out, "w") as f:
    f.write("# voigt delta HG C tanTheta value (scipy voigt_profile)\n")
    for hg, c, t in ((0.1, 0.05, 0.3), (0.08, 0.2, 1.2), (0.2, 0.01, 0.15), (0.05, 0.1, 0.6)):
        for delta in (0.0, 0.02, -0.05, 0.1, -0.3, 0.8, 2.5):
            f.write("voigt %.9g %.9g %.9g %.9g %.17g\n" % (delta, hg, c, t, voigt(delta, hg, c, t)))
    f.write("# axial eta H r1 r2 twoTheta P value (quad of weight x pseudo-Voigt)\n")
    for eta, h, r1, r2, p in ((0.5, 0.08, 0.02, 0.03, 20.0), (0.3, 0.1, 0.03, 0.03, 35.0),
                              (0.7, 0.05, 0.01, 0.04, 12.0), (0.5, 0.1, 0.02, 0.02, 130.0),
                              (0.4, 0.1, 0.0, 0.03, 25.0)):
        for offset in (-0.6, -0.25, -0.1, -0.03, 0.0, 0.04, 0.15):
            two_theta = p + offset
            f.write("axial %.9g %.9g %.9g %.9g %.9g %.9g %.17g\n"
                    % (eta, h, r1, r2, two_theta, p, axial(eta, h, r1, r2, two_theta, p)))
