#!/usr/bin/python3
"""The expected parameter block of the rewrite test, written with Python's own
number formatting from the fixture values of tests/engine/parameter_rewrite_test.cpp
(two phases, profile function 1, a refined wavelength, refined background;
every slot but the cell refined with a shift of 0 and a chosen e.s.d.).

Writes tests/engine/data/parameter_block.golden: the records before the
block, then the block in the order phase records (per phase: SCAL, SDSC,
CELL, SDCE, PHMW, HWTH, SDHW, STSZ, SDTZ, ASYM, SDAS, PKSH, SDPK), CNOM,
atom records (per phase: XYZ and BETA of each atom, then SDXY and SDBE of
each atom), ZETT, AXID, WAVE, five BKGR and five SDBK records.
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import math
import os

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'parameter_block.golden')


def F(w, d, *values):
    out = ''
    for v in values:
        text = '%*.*f' % (w, d, v)
        out += text if len(text) <= w else '*' * w
    return out


def E(w, d, v):
    """Fortran Ew.d: 0.ddddE+xx."""
    if v == 0:
        mantissa, exponent = 0.0, 0
    else:
        exponent = math.floor(math.log10(abs(v))) + 1
        mantissa = v / 10**exponent
        if round(abs(mantissa), d) >= 1.0:
            exponent += 1
            mantissa = v / 10**exponent
    text = '%.*f' % (d, mantissa)
    return ('%sE%+03d' % (text, exponent)).rjust(w)


def I(w, *values):
    return ''.join('%*d' % (w, v) for v in values)


def A(w, text):
    return text[:w].ljust(w)


# Fixture values (the same as the test's).
wavelength = 1.5406
phase_values = [
    dict(slots={1: 0.0123, 2: 0.5, 3: 0.01, 4: -0.005, 5: 0.02, 12: 1.0, 13: 1.1, 14: 0.02,
                15: 0.5, 16: 0.01, 17: 0.0, 24: 0.001, 25: 0.002},
         cell=[5.431, 5.431, 5.431, 90, 90, 90], operators=4, kind=1, esd_step=0.001),
    dict(slots={1: 1.25e-4, 2: -0.3, 3: 0.02, 4: 0.0, 5: 0.01, 12: 0.9, 13: 1.0, 14: 0.0,
                15: 0.6, 16: 0.0, 17: 0.001, 24: 0.0, 25: 0.0},
         cell=[4.9134, 4.9134, 5.4052, 90, 90, 120], operators=12, kind=0, esd_step=0.002),
]
sets = [('QQ', 2.0, 0.1, 0.2), ('ZZ', 3.0, -0.3, 0.4), ('N ', 0.0, 0.0, 0.0)]
# name, set, phase, x, y, z, B, held occupancy, flags, beta11
atoms = [('Q1', 1, 0, 0.125, 0.125, 0.125, 0.4, 0.25, (2, 0, 0, 0), 0.001),
         ('Si1', 2, 1, 0.47, 0.0, 0.0, 0.6, 1.0, (1, 1, 0, 0), 0.0),
         ('O1', 1, 1, 0.41, 0.27, 0.12, 0.9, 0.5, (1, 0, 0, 0), 0.0)]
glob = {1: 0.01, 2: -0.02, 3: 0.003, 29: 0.1, 30: 0.2, 31: 0.0, 32: wavelength}
for k in range(25):
    glob[4 + k] = 100 + 1.5 * k if k < 6 else 0.0


def phase_slot(p, s):
    return phase_values[p]['slots'].get(s, 0.0)


def phase_esd(p, s):
    # the cell is not refined in the fixture: its e.s.d.s are 0
    return 0.0 if 6 <= s <= 11 else phase_values[p]['esd_step'] * s


def atom_esd(a, s):     # s 1..11
    return 0.0001 * (a + 1) * s


def global_esd(s):
    if s == 32:
        return 0.00012
    return 0.5 * s if 4 <= s <= 28 else 0.0001 * s


def volume(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    return a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)


lines = ['TITL      Rewrite test', 'JOBT      1', 'PHNA      first']
for p, ph in enumerate(phase_values):
    absorption = sum(at[7] * ph['operators'] * sets[at[1] - 1][3] * wavelength * 5635.88
                     for at in atoms if at[2] == p) / volume(ph['cell'])
    s = lambda *slots: [phase_slot(p, x) for x in slots]
    e = lambda *slots: [phase_esd(p, x) for x in slots]
    lines += [
        'SCAL      ' + E(12, 5, phase_slot(p, 1)) + F(10, 3, phase_slot(p, 2)),
        'SDSC      ' + E(12, 5, phase_esd(p, 1)) + F(10, 3, phase_esd(p, 2)),
        'CELL      ' + F(10, 6, *ph['cell'][:3]) + F(10, 5, *ph['cell'][3:]),
        'SDCE      ' + F(10, 6, *e(6, 7, 8)) + F(10, 5, *e(9, 10, 11)),
        'PHMW      ' + I(5, ph['operators']) + F(10, 3, 0.0, absorption, 0.0),
        'HWTH      ' + F(10, 6, *s(3, 4, 5)),
        'SDHW      ' + F(10, 6, *e(3, 4, 5)),
        'STSZ      ' + F(10, 6, *s(24, 25)),
        'SDTZ      ' + F(10, 6, *e(24, 25)),
        'ASYM      ' + F(10, 6, *s(12, 14, 13)) + I(5, ph['kind']),
        'SDAS      ' + F(10, 6, *e(12, 14, 13)),
        'PKSH      ' + F(10, 6, *s(15, 16, 17)),
        'SDPK      ' + F(10, 6, *e(15, 16, 17)),
    ]
for name, f1, fp, fpp in sets:
    if f1 != 0:
        lines.append('CNOM      ' + A(2, name) + ' ' * 8 + F(10, 4, fp, fpp))
for p in range(2):
    for a, at in enumerate(atoms):
        if at[2] != p:
            continue
        name, st, _, x, y, z, b, occ, flags, b11 = at
        lines.append('XYZ       ' + A(4, name) + '   ' + I(3, st) + F(9, 5, x, y, z, occ * flags[0], b)
                     + I(3, *flags))
        lines.append('BETA      ' + A(4, name) + ' ' * 6 + F(9, 5, b11, 0, 0, 0, 0, 0))
    for a, at in enumerate(atoms):
        if at[2] != p:
            continue
        e = [atom_esd(a, s) for s in range(1, 12)]
        lines.append('SDXY      ' + A(4, at[0]) + ' ' * 6 + F(9, 5, e[0], e[1], e[2], e[4] * at[8][0], e[3]))
        lines.append('SDBE      ' + A(4, at[0]) + ' ' * 6 + F(9, 5, *e[5:11]))
lines.append('ZETT      ' + F(10, 6, glob[1], glob[2], glob[3], global_esd(1), global_esd(2), global_esd(3)))
lines.append('AXID      ' + F(10, 6, glob[29], glob[30], glob[31], global_esd(29), global_esd(30), global_esd(31)))
lines.append('WAVE      ' + F(10, 6, glob[32], global_esd(32)))
for r in range(5):
    lines.append('BKGR      ' + F(10, 1, *[glob[4 + 5 * r + k] for k in range(5)]))
for r in range(5):
    lines.append('SDBK      ' + F(10, 1, *[global_esd(4 + 5 * r + k) for k in range(5)]))

with open(OUT, 'w') as f:
    f.write('\n'.join(lines) + '\n')
