#!/usr/bin/python3
# Reference distances, angles and their esds for a small triclinic P -1
# structure, for the DISTAN tests. Distances come from gemmi's orthogonal
# coordinates; esds from a numerical Jacobian with independent cell esds and,
# per atom, coordinate errors correlated like the reciprocal axes.
# Then, for the three phases of tests/output/data/geometry_structures.par
# (hexagonal Zn at 1/3, 2/3, a quartz-like P 32 2 1 phase with Si at z = 2/3,
# a general monoclinic phase), every distance up to the DIST limit from each
# atom, with the unit-cell sites of gemmi's small-structure expansion and
# whole-cell translations ("S phase label distances").
# Run once with Debian's /usr/bin/python3; writes distan_reference.txt.
import itertools
import math
import os

import gemmi
import numpy as np

CELL = [5.2, 5.9, 6.6, 94.3, 101.7, 97.2]
CELL_ESD = [0.002, 0.003, 0.0025, 0.03, 0.02, 0.04]   # Angstrom, degrees
ATOMS = [  # label, x, y, z, esd x, esd y, esd z
    ("SI1", 0.12, 0.23, 0.31, 0.0004, 0.0005, 0.0003),
    ("O1", 0.31, 0.07, 0.42, 0.0010, 0.0012, 0.0009),
    ("O2", 0.05, 0.48, 0.18, 0.0011, 0.0008, 0.0010),
]
OPS = [(np.eye(3), np.zeros(3)), (-np.eye(3), np.zeros(3))]   # x,y,z and -x,-y,-z
MAX_DISTANCE = 3.5
MAX_ANGLE_DISTANCE = 3.0


def point(params, atom, op, shift):
    x = params[6 + 3 * atom: 9 + 3 * atom]
    rot, trans = OPS[op]
    return rot @ x + trans + np.array(shift, dtype=float)


def orth(params, frac):
    cell = gemmi.UnitCell(*params[:6])
    p = cell.orthogonalize(gemmi.Fractional(*frac))
    return np.array([p.x, p.y, p.z])


def distance(params, a, b):
    return np.linalg.norm(orth(params, point(params, *b)) - orth(params, point(params, *a)))


def angle(params, n1, c, n2):
    v1 = orth(params, point(params, *n1)) - orth(params, point(params, *c))
    v2 = orth(params, point(params, *n2)) - orth(params, point(params, *c))
    return math.degrees(math.acos(np.dot(v1, v2) / np.linalg.norm(v1) / np.linalg.norm(v2)))


def covariance(params):
    n = len(params)
    cov = np.zeros((n, n))
    for k in range(3):
        cov[k, k] = CELL_ESD[k] ** 2
    for k in range(3, 6):
        cov[k, k] = math.radians(CELL_ESD[k]) ** 2
    rc = gemmi.UnitCell(*CELL).reciprocal()
    cos_star = [math.cos(math.radians(v)) for v in (rc.alpha, rc.beta, rc.gamma)]
    rho = np.array([[1, cos_star[2], cos_star[1]],
                    [cos_star[2], 1, cos_star[0]],
                    [cos_star[1], cos_star[0], 1]])
    for i, a in enumerate(ATOMS):
        s = np.array(a[4:7])
        cov[6 + 3 * i: 9 + 3 * i, 6 + 3 * i: 9 + 3 * i] = np.outer(s, s) * rho
    return cov


def esd(f, params, to_degrees_of_cell=True):
    # Cell angles are varied in radians (the esd unit of the propagation).
    grad = np.zeros(len(params))
    for k in range(len(params)):
        h = 1e-6
        if 3 <= k < 6:
            h = math.degrees(1e-6)
        up = params.copy(); up[k] += h
        dn = params.copy(); dn[k] -= h
        g = (f(up) - f(dn)) / (2 * h)
        if 3 <= k < 6:
            g *= math.degrees(1.0)   # per radian
        grad[k] = g
    return math.sqrt(grad @ covariance(params) @ grad)


STRUCTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "output", "data",
                          "geometry_structures.par")


def structure_distances():
    """S lines of the structures: each phase's distances from each atom, sorted."""
    rec = {}
    for line in open(STRUCTURES):
        rec.setdefault(line[:4], []).append(line[10:].rstrip("\n"))
    dmax = float(rec["DIST"][0].split()[0])
    atoms = [(l[:4].strip(), [float(v) for v in l[10:].split()[1:4]]) for l in rec["XYZ "]]
    lines, start = [], 0
    for p, (count, cell, group) in enumerate(zip(rec["PHNA"], rec["CELL"], rec["SPGR"]), 1):
        n = int(count)
        small = gemmi.SmallStructure()
        small.cell = gemmi.UnitCell(*[float(v) for v in cell.split()])
        small.spacegroup_hm = gemmi.find_spacegroup_by_name(group.strip()).hm
        for label, xyz in atoms[start:start + n]:
            site = gemmi.SmallStructure.Site()
            site.label, site.fract = label, gemmi.Fractional(*xyz)
            small.add_site(site)
        small.setup_cell_images()
        cell_sites = small.get_all_unit_cell_sites()
        for site in small.sites:
            found = []
            for other in cell_sites:
                for shift in itertools.product(range(-3, 4), repeat=3):
                    f = other.fract - site.fract + gemmi.Fractional(*shift)
                    d = small.cell.orthogonalize(f).length()
                    if 1e-3 < d <= dmax:
                        found.append(d)
            lines.append("S %d %-4s %s" % (p, site.label, " ".join("%.5f" % d for d in sorted(found))))
        start += n
    return lines


def main():
    params = np.array(CELL + [v for a in ATOMS for v in a[1:4]], dtype=float)
    lines = []
    for c in range(len(ATOMS)):
        central = (c, 0, (0, 0, 0))
        found = []
        for j, op in itertools.product(range(len(ATOMS)), range(len(OPS))):
            for shift in itertools.product(range(-2, 3), repeat=3):
                nb = (j, op, shift)
                d = distance(params, central, nb)
                if 1e-3 < d <= MAX_DISTANCE:
                    code = (op + 1) * 1000 + 100 * (5 + shift[0]) + 10 * (5 + shift[1]) + 5 + shift[2]
                    s = esd(lambda p: distance(p, central, nb), params)
                    found.append((nb, code, d, s))
                    lines.append("D %-4s %-4s %5d %10.5f %8.5f" % (ATOMS[c][0], ATOMS[j][0], code, d, s))
        near = [f for f in found if f[2] <= MAX_ANGLE_DISTANCE]
        for (n1, code1, _, _), (n2, code2, _, _) in itertools.combinations(near, 2):
            t = angle(params, n1, central, n2)
            s = esd(lambda p: angle(p, n1, central, n2), params)
            lines.append("A %-4s %-4s %-4s %5d %5d %10.4f %8.4f" % (
                ATOMS[n1[0]][0], ATOMS[c][0], ATOMS[n2[0]][0], code1, code2, t, s))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "distan_reference.txt")
    with open(out, "w") as f:
        f.write("# cell %s esd %s; P -1; max distance %.1f, max angle distance %.1f\n" % (
            CELL, CELL_ESD, MAX_DISTANCE, MAX_ANGLE_DISTANCE))
        for a in ATOMS:
            f.write("# atom %s %s\n" % (a[0], " ".join(str(v) for v in a[1:])))
        f.write("\n".join(lines) + "\n")
        f.write("# %s, gemmi %s\n" % (os.path.basename(STRUCTURES), gemmi.__version__))
        f.write("\n".join(structure_distances()) + "\n")


main()
