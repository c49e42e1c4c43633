#!/usr/bin/python3
"""Bond distances and angles of the CIF export fixture, computed with gemmi.

Usage (Debian's /usr/bin/python3 with python3-gemmi):
  make_cif_geometry_reference.py            writes tests/output/data/cif_two_phases_reference.txt
  make_cif_geometry_reference.py FILE.cif   checks the CIF file written from the fixture: it
                                            must parse with gemmi, and its cells, atom sites,
                                            bond distances and symmetry codes must agree.

The fixture cif_two_phases.par is read for its cells, space groups, atoms and the
DIST limits; every symmetry image of every atom (all operators, translations -3..3)
is measured from each atom with gemmi's cell metric, independently of the program.
"""
import math
import os
import sys

import gemmi

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'output', 'data')
FIXTURE = os.path.join(DATA, 'cif_two_phases.par')
OUTPUT = os.path.join(DATA, 'cif_two_phases_reference.txt')


def records(path):
    out = {}
    for line in open(path):
        key = line[:4]
        out.setdefault(key, []).append(line[10:].rstrip('\n'))
    return out


def read_fixture():
    rec = records(FIXTURE)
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


def neighbours(cell, sg, atoms, centre, dmax):
    """(distance, label, orthogonal vector) of every image within dmax of atom centre."""
    c = gemmi.Fractional(*atoms[centre][1])
    found = []
    for label, xyz in atoms:
        images = set()
        for op in sg.operations():
            f = op.apply_to_xyz(xyz)
            images.add(tuple(round(v % 1.0, 6) % 1.0 for v in f))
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


def write_reference():
    phases, dmax, amax = read_fixture()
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
    open(OUTPUT, 'w').write('\n'.join(lines) + '\n')


def number(text):
    return float(text.split('(')[0])


def rounding(text):
    """Half a unit of the last decimal written."""
    digits = text.split('(')[0]
    return 0.5 * 10.0 ** -(len(digits) - digits.index('.') - 1) + 1e-5


def check(path):
    phases, dmax, _ = read_fixture()
    # A project of several phases gets the geometry of each phase after a phase
    # line ("   * PHASE NO.  1: ... *"), all inside the last data block, so the
    # loops repeat their tags there. The check reads the blocks up to the first
    # phase line, and the geometry of each phase as a block of its own.
    parts = [[]]
    for line in open(path):
        if line.startswith('   * PHASE NO.'):
            parts.append([])
        else:
            parts[-1].append(line)
    doc = gemmi.cif.read_string(''.join(parts[0]))
    geometry = [gemmi.cif.read_string('data_geometry\n' + ''.join(p)).sole_block()
                for p in parts[1:]] or [doc[len(doc) - 1]]
    blocks = [b for b in doc if b.name != 'global']
    assert len(blocks) == len(phases), [b.name for b in doc]
    assert len(geometry) == len(phases)
    rows = 0
    for (cell, sg, atoms), block, geom in zip(phases, blocks, geometry):
        got = [number(block.find_value('_cell_length_' + k)) for k in 'abc']
        assert all(abs(x - y) < 1e-4 for x, y in zip(got, [cell.a, cell.b, cell.c])), got
        labels = list(block.find_loop('_atom_site_label'))
        assert labels == [a[0] for a in atoms], labels
        for k in 'xyz':
            vals = [number(v) for v in block.find_loop('_atom_site_fract_' + k)]
            want = [a[1]['xyz'.index(k)] for a in atoms]
            assert all(abs(x - y) < 1e-4 for x, y in zip(vals, want)), (k, vals)
        ops = [gemmi.Op(gemmi.cif.as_string(t)) for t in block.find_loop('_symmetry_equiv_pos_as_xyz')]
        coords = {a[0]: a[1] for a in atoms}
        count = sum(len(neighbours(cell, sg, atoms, i, dmax)) for i in range(len(atoms)))
        bonds = geom.find('_geom_bond_', ['atom_site_label_1', 'atom_site_label_2',
                                          'distance', 'site_symmetry_2'])
        assert len(bonds) == count, (len(bonds), count)
        for central, outer, dist, code in bonds:
            assert central in coords and outer in coords, (central, outer)
            if code == '.':
                op, t = ops[0], (0, 0, 0)
            else:
                n, digits = code.split('_')
                op, t = ops[int(n) - 1], [int(ch) - 5 for ch in digits]
            f = op.apply_to_xyz(coords[outer])
            f = gemmi.Fractional(f[0] + t[0], f[1] + t[1], f[2] + t[2])
            d = cell.orthogonalize(f - gemmi.Fractional(*coords[central])).length()
            assert abs(d - number(dist)) <= rounding(dist), (central, outer, dist, code, d)
        rows += count
    print('%s: %d blocks, %d bond rows agree with gemmi' % (path, len(doc), rows))


if __name__ == '__main__':
    if len(sys.argv) > 1:
        check(sys.argv[1])
    else:
        write_reference()
