#!/usr/bin/python3
"""Bond distances and angles of the CIF export fixtures, computed with gemmi.

Usage (Debian's /usr/bin/python3 with python3-gemmi):
  make_cif_geometry_reference.py     writes tests/output/data/<fixture>_reference.txt
                                     for each fixture of FIXTURES

Each fixture is read for its cells, space groups, atoms and the DIST limits;
every symmetry image of every atom (all operators, translations -3..3) is
measured from each atom with gemmi's cell metric, independently of the
program. The CIF files themselves are read back by check_cif_export.py.
"""
import math
import os

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'output', 'data')
# cif_two_phases: tetragonal rutile with betas and a monoclinic phase;
# geometry_structures: hexagonal Zn at 1/3, 2/3, a quartz-like P 32 2 1 phase
# with Si at z = 2/3, and a general monoclinic phase.
FIXTURES = ['cif_two_phases', 'geometry_structures']


def records(path):
    out = {}
    for line in open(path):
        key = line[:4]
        out.setdefault(key, []).append(line[10:].rstrip('\n'))
    return out


def read_fixture(fixture):
    rec = records(fixture)
    nphase = int(rec['JOBT'][0].split()[2])
    dist = [float(v) for v in rec['DIST'][0].split()]
    atoms = [(l[:4].strip(), [float(v) for v in l[10:].split()]) for l in rec['XYZ ']]
    phases, start = [], 0
    for p in range(nphase):
        n = int(rec['PHNA'][p].split()[0])
        cell = [float(v) for v in rec['CELL'][p].split()]
        sg = gemmi.find_spacegroup_by_name(rec['SPGR'][p].strip())
        phase_atoms = [(label, v[1:4]) for label, v in atoms[start:start + n]]
        phases.append((gemmi.UnitCell(*cell), sg, phase_atoms))
        start += n
    return phases, dist[0], dist[1]


def same_place(cell, f, g):
    d = [a - b - round(a - b) for a, b in zip(f, g)]
    return cell.orthogonalize(gemmi.Fractional(*d)).length() < 1e-3


def neighbours(cell, sg, atoms, centre, dmax):
    """(distance, label, orthogonal vector) of every image within dmax of atom centre."""
    c = gemmi.Fractional(*atoms[centre][1])
    found = []
    for label, xyz in atoms:
        # One image per place: images less than 0.001 A apart (on any lattice
        # translation) are one, as coordinates of 1/3 written 0.33333 are.
        images = []
        for op in sg.operations():
            f = [v % 1.0 for v in op.apply_to_xyz(xyz)]
            if not any(same_place(cell, f, g) for g in images):
                images.append(f)
        for img in images:
            for tx in range(-3, 4):
                for ty in range(-3, 4):
                    for tz in range(-3, 4):
                        f = gemmi.Fractional(img[0] + tx, img[1] + ty, img[2] + tz)
                        d = cell.orthogonalize(f - c)
                        dist = d.length()
                        if 1e-3 < dist <= dmax:
                            found.append((dist, label, d))
    return found


def angles(near, amax):
    near = [n for n in near if n[0] <= amax]
    out = []
    for i in range(len(near)):
        for j in range(i + 1, len(near)):
            a, b = near[i][2], near[j][2]
            cosang = a.dot(b) / (a.length() * b.length())
            out.append(math.degrees(math.acos(max(-1.0, min(1.0, cosang)))))
    return out


def write_reference(name):
    phases, dmax, amax = read_fixture(os.path.join(DATA, name + '.par'))
    lines = ['# phase label kind values: distances (Angstrom) or angles (degrees), sorted;',
             '# made by tests/reference/make_cif_geometry_reference.py with gemmi ' + gemmi.__version__]
    for p, (cell, sg, atoms) in enumerate(phases, 1):
        lines.append('volume %d %.4f' % (p, cell.volume))
        for i, (label, _) in enumerate(atoms):
            near = neighbours(cell, sg, atoms, i, dmax)
            d = sorted(n[0] for n in near)
            a = sorted(angles(near, amax))
            lines.append('distances %d %s %s' % (p, label, ' '.join('%.5f' % v for v in d)))
            lines.append('angles %d %s %s' % (p, label, ' '.join('%.3f' % v for v in a)))
    open(os.path.join(DATA, name + '_reference.txt'), 'w').write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    for fixture in FIXTURES:
        write_reference(fixture)
