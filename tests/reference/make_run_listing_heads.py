#!/usr/bin/python3
"""Hand-worked listing heads of three small projects, from the banner to the
calibration echo, written out with Python's own number formatting.

Each expected line is composed here from the listing layouts by hand (field
widths counted, values rounded by Python), independently of the program's
fixed-column writer. Run once; the outputs in tests/engine/data/ are committed.
Trailing blanks are not written: the test compares lines without them."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "engine", "data")

CITATIONS = [
    " PROFILE REFINEMENT OF POWDER DIFFRACTION PATTERNS BY THE RIETVELD METHOD;",
    " SEE THE PROGRAM DOCUMENTATION FOR THE FULL REFERENCES.",
]
FIVE_PEAK = " THE DOCUMENTATION OF THE FIVE-PEAK ASYMMETRIC PROFILE."
AXIAL = [
    " THE DOCUMENTATION OF THE AXIAL DIVERGENCE CORRECTION",
    " FOR POWDER DIFFRACTION PEAK SHAPES.",
]
DATE = "2026-03-14   09:05"


def F(value, w, d):
    return f"{value:{w}.{d}f}"


def I(value, w):
    return f"{value:{w}d}"


def E(value, w, d):
    # Fortran Ew.d: 0.ddddddE+xx
    if value == 0:
        mant, exp = 0.0, 0
    else:
        import math
        exp = math.floor(math.log10(abs(value))) + 1
        mant = value / 10 ** exp
        if round(abs(mant), d) >= 1.0:
            mant /= 10
            exp += 1
    sign = "-" if mant < 0 else ""
    text = f"{sign}0.{f'{abs(mant):.{d}f}'[2:]}E{'+' if exp >= 0 else '-'}{abs(exp):02d}"
    return text.rjust(w)


def banner(title_as_read, profile, job_line, weighting_line, counts):
    lines = [" " + title_as_read[:70], ""]
    lines += [" RIETVELD ANALYSIS PROGRAM QOLT 1", "", " ALL PUBLISHED USE SHOULD REFER TO :", ""]
    lines += CITATIONS + [""]
    if profile in (4, 5):
        lines += [" ASYMMETRIC PROFILE AS A SUM OF FIVE PEAKS", " REFERENCE SHOULD BE MADE TO",
                  FIVE_PEAK, ""]
    if profile == 7:
        lines += [" AXIAL DIVERGENCE CORRECTION ACCORDING TO:"] + AXIAL + [""]
    stars = " " + "*" * 74
    framed = " *" + " " * 72 + "*"
    lines += ["", stars, framed, " * " + title_as_read.strip()[:70].ljust(70) + " *", framed,
              " *" + " " * 27 + DATE + " " * 27 + "*", framed, stars, "", ""]
    lines.append(job_line)
    if weighting_line:
        lines.append(weighting_line)
    names = ["PROFILE FUNCTION NUMBER    =  ", "NUMBER OF PHASES           =  ",
             "NUMBER OF EXCLUDED REGIONS =  ", "NUMBER OF SCATTERING SETS  =  "]
    lines += [" " + n + I(c, 4) for n, c in zip(names, counts)]
    return lines


def wavelengths(w1, w2, ratio):
    return [" WAVELENGTHS                = " + F(w1, 9, 6) + F(w2, 9, 6) + "  RATIO =" + F(ratio, 8, 4)]


def corrections(base, mono, mur, asym_angle, sync, guinier, foot, mut, profile):
    lines = [" BASE OF PEAK               = " + F(base, 8, 5) + "  *2.0*HW",
             " MONOCHROMATOR CORRECTION   = " + F(mono, 8, 5),
             " SYNCHROTRON POLARISATION   = " + F(sync, 8, 5),
             " GUINIER CORRECTION ANGLE   = " + F(guinier, 8, 5),
             " Cylinder absorption muR    = " + F(mur, 8, 5),
             " Flat plate absorption muT  = " + F(mut, 8, 5),
             " AUTODIVERGENCE FOOT-PRINT  = " + F(foot, 8, 5)]
    if mur > 0:
        lines += [" ABSORPTION CORRECTION", " FOR CYLINDER USING  MU*RS  = " + F(mur, 8, 5)]
    if profile < 4:
        lines += [" ASYMMETRY CORRECTION FOR", " ANGLES LESS THAN           " + F(asym_angle, 8, 3) + " DEGREES"]
    return lines


def cycles(n, factors, eps):
    # The heading texts as the layouts quote them.
    lines = ["", " MAXIMUM NUMBER OF CYCLES                = " + " " * 5 + I(n, 5), " RELAXATION FACTORS"]
    heads = [" FOR ATOMIC PARAMETERS                    = ",
             " FOR THERMAL PARAMETERS                   = ",
             " FOR PROFILE PARAMETERS                   = ",
             " FOR OTHER PARAMETERS                     = "]
    for head, f in zip(heads, factors):
        lines.append(head + F(f, 10, 4))
    lines.append(" EPS-VALUE                                = " + F(eps, 10, 4))
    return lines


def globals_block(zett, czet, axid, caxi, extra, background, backcodes):
    lines = ["", " GLOBAL PARAMETERS AND CODEWORDS", ""]
    lines.append(" ZEROPOINT        " + "".join(F(v, 12, 6) + F(c, 12, 2) for v, c in zip(zett, czet)))
    lines.append(" AXIAL DIVERGENCE " + "".join(F(v, 12, 6) + F(c, 12, 2) for v, c in zip(axid[:2], caxi[:2])))
    lines.append(" TRANSP. ASYM.    " + F(axid[2], 12, 6) + F(caxi[2], 12, 2))
    lines += extra
    for g in range(5):
        lines.append(" BACKGROUND    " + "".join(F(v, 12, 1) for v in background[5 * g:5 * g + 5]))
        lines.append(" " * 15 + "".join(F(v, 12, 1) for v in backcodes[5 * g:5 * g + 5]))
    return lines


def write(name, lines):
    with open(os.path.join(OUT, name), "w") as f:
        for line in lines:
            f.write(line.rstrip() + "\n")


# A: X-ray refinement, five-peak profile, limits and a block rule, no
# excluded regions, no calibration, CRYS limits.
a = banner("  Quartz test", 5, " X-RAY REFINEMENTS", " WEIGHTS READ FROM FILE", [5, 1, 0, 0])
a += wavelengths(1.5406, 1.5444, 0.5)
a += corrections(8.0, 0.8, 0.0, 20.0, 0.0, 0.0, 0.0, 0.0, 5)
a += cycles(10, [1.0, 1.0, 1.0, 1.0], 0.1)
a += [" DIAGONAL DAMPING".ljust(41) + " = " + F(1.0, 10, 4)]
a += [" LIMIT FOR PARAMETER   " + I(-11, 6) + " " * 17 + "= " + F(0.0, 10, 4),
      I(21, 6) + " " * 17 + "= " + F(5.0, 10, 4)]
a += [" BLOCK PARAMETER    " + I(31, 6) + " WHEN PARAMETER " + I(41, 3) + " IS BELOW " + F(0.05, 8, 4)]
a += globals_block([0.01, 0, 0], [11, 0, 0], [0, 0, 0], [0, 0, 0], [],
                   [100, -20, 3] + [0] * 22, [0] * 25)
a += ["", " Crystallity calculation limits " + F(20, 10, 2) + F(30, 10, 2)]
write("run_head_xray_refinement.out", a)

# B: neutron calculation with the measured pattern, axial-divergence profile,
# two excluded regions, two given scattering sets, refined wavelength,
# cylinder absorption, polynomial calibration.
b = banner("UNTITLED", 7, " NEUTRON PATTERN CALCULATION", " WEIGHTING SCHEME BASED ON YCALC", [7, 1, 2, 2])
b += wavelengths(1.25, 1.25, 1.0)
b += corrections(6.0, 0.0, 0.5, 0.0, 0.9, 0.0, 0.0, 0.0, 7)
b += cycles(1, [1.0, 0.5, 1.0, 1.0], 0.05)
b += [" EXCLUDED REGION" + " " * 32 + F(30.0, 5, 1) + " -" + F(32.5, 5, 1),
      " EXCLUDED REGION" + " " * 32 + F(50.0, 5, 1) + " -" + F(55.5, 5, 1)]
b += globals_block([0, 0, 0], [0, 0, 0], [0.1, 0.2, 0.3], [11, 21, 0],
                   [" Wavelength will be refined" + F(1.25, 10, 7) + F(21, 10, 2),
                    " Background factor will be refined" + F(1.0, 10, 7) + F(41, 10, 2)],
                   [0] * 25, [0] * 25)
b += ["", " POLYNOMIAL CALIBRATION COEFFICIENTS", "", "  10.0000    0.200000E-01"]
write("run_head_neutron_calculation.out", b)

# C: X-ray calculation without measured data, profile 1 with the asymmetry
# lines, one given set that is no element (AXTB, BXTB, CXTB), a negative
# relaxation factor, background codewords, cubic spline calibration.
c = banner("Spline and sets", 1, " X-RAY PATTERN CALCULATION", None, [1, 1, 0, 1])
c += wavelengths(0.7093, 0.7093, 1.0)
c += corrections(10.0, 0.0, 0.0, 40.0, 0.0, 0.0, 0.0, 0.0, 1)
c += cycles(1, [0.0, 1.0, 1.0, 1.0], 0.1)
c += globals_block([0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, 0], [],
                   [10, 0, 0, 0, 0] + [0] * 20, [31, 0, 0, 0, 0, 41, 0, 0, 0, 0] + [0] * 15)
c += ["", " CUBIC SPLINE CALIBRATION", ""]
for knot in [(10.0, 10.5, 0.0), (50.0, 50.25, 0.0012), (90.0, 90.0, 0.0)]:
    c.append(" " * 10 + "".join(E(v, 16, 7) for v in knot))
write("run_head_xray_spline.out", c)
