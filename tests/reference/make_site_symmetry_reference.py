#!/usr/bin/python3
"""Site-symmetry counts and origin-choice shifts, from gemmi.

Writes tests/editors/data/site_symmetry_reference.txt, one line per case:
  symbol | a b c alpha beta gamma | x y z | count
where count is the number of gemmi's operations (centring included) that map
the position onto itself modulo whole cell translations, measured in the
cell's metric within 0.1 Angstrom.

Writes tests/editors/data/origin_change_reference.txt for the 24 space groups
listed with two origin choices:
  SHIFTS | symbol | dx dy dz ; dx dy dz ; ...
      every shift v (in steps of 1/8, reduced into [0, 1)) with which
      x2 = x1 + v turns gemmi's origin-choice-1 operations into its
      origin-choice-2 operations;
  ORBIT | symbol | x y z | x y z ; x y z ; ...
      a position in origin choice 1 and its whole orbit under gemmi's
      origin-choice-1 operations (each point reduced into [0, 1)).
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import itertools
import os

import gemmi

DATA = os.path.join(os.path.dirname(__file__), '..', 'editors', 'data')
OUT = os.path.join(DATA, 'site_symmetry_reference.txt')
ORIGIN_OUT = os.path.join(DATA, 'origin_change_reference.txt')

# (symbol as the program writes it, symbol for gemmi, cell, positions)
CASES = [
    ('P -1', 'P -1', (5.1, 6.2, 7.3, 80, 95, 105),
     [(0, 0, 0), (0.5, 0.5, 0), (0.12, 0.23, 0.34)]),
    ('P 21/C', 'P 1 21/c 1', (5.1, 6.2, 7.3, 90, 104.5, 90),
     [(0, 0, 0), (0.5, 0, 0.5), (0.12, 0.23, 0.34)]),
    ('C 2/M', 'C 1 2/m 1', (8.1, 6.2, 7.3, 90, 110, 90),
     [(0, 0, 0), (0, 0.3, 0), (0.2, 0, 0.3), (0.25, 0.25, 0), (0.12, 0.23, 0.34)]),
    ('P M M M', 'P m m m', (4.1, 5.2, 6.3, 90, 90, 90),
     [(0, 0, 0), (0.5, 0.2, 0), (0.3, 0.2, 0.5), (0.12, 0.23, 0.34)]),
    ('P 4/M M M', 'P 4/m m m', (5, 5, 8, 90, 90, 90),
     [(0, 0, 0), (0.5, 0.5, 0.1), (0.2, 0.2, 0.3), (0.3, 0, 0.5), (0.12, 0.23, 0.34)]),
    ('I 41/A M D', 'I 41/a m d :2', (6.6, 6.6, 6.0, 90, 90, 90),
     [(0, 0, 0), (0, 0.75, 0.125), (0, 0, 0.2), (0.12, 0.23, 0.34)]),
    ('P 6/M M M', 'P 6/m m m', (5, 5, 8, 90, 90, 120),
     [(0, 0, 0), (1 / 3, 2 / 3, 0.1), (0.5, 0, 0.5), (0.2, 0.1, 0), (0.12, 0.23, 0.34)]),
    ('R -3 M', 'R -3 m:H', (5, 5, 14, 90, 90, 120),
     [(0, 0, 0), (0, 0, 0.5), (0, 0, 0.2), (0.5, 0, 0), (0.12, 0.23, 0.34)]),
    ('F M 3 M', 'F m -3 m', (5.43, 5.43, 5.43, 90, 90, 90),
     [(0, 0, 0), (0.25, 0.25, 0.25), (0.3, 0.3, 0.3), (0.3, 0, 0), (0.12, 0.23, 0.34)]),
    ('P M -3 M', 'P m -3 m', (10, 10, 10, 90, 90, 90),
     [(0.5, 0.5, 0.5), (0.5, 0.3, 0.3), (0.2, 0.3, 0), (0.3, 0.3, 0.3)]),
    # within 0.1 Angstrom of a special position, on either side of a cell face
    ('F D -3 M', 'F d -3 m:2', (8.08, 8.08, 8.08, 90, 90, 90),
     [(0.999, 0, 0), (0.001, 0, 0), (0.997, 0.002, 0.999), (0.98, 0, 0), (0.5, 0.999, 0.5)]),
    ('P 21/C', 'P 1 21/c 1', (5.1, 6.2, 7.3, 90, 104.5, 90),
     [(0.9995, 0, 0), (0.0005, 0, 0), (0.9995, 0.5, 0.5), (0.5, 0.0005, 0.9995)]),
    ('P 4/M M M', 'P 4/m m m', (5, 5, 8, 90, 90, 90),
     [(0.999, 0.5, 0.001), (0.001, 0.999, 0.5), (0.999, 0.999, 0.3)]),
    ('P 6/M M M', 'P 6/m m m', (5, 5, 8, 90, 90, 120),
     [(0.999, 0.001, 0), (0.3333, 0.6667, 0.999)]),
    ('R -3 M', 'R -3 m:H', (5, 5, 14, 90, 90, 120),
     [(0.999, 0.001, 0.9995), (0.0005, 0.9995, 0.4998)]),
]


def count_operations(sg, cell, xyz):
    here = gemmi.Fractional(*xyz)
    count = 0
    for op in sg.operations():
        image = op.apply_to_xyz(list(xyz))
        # the difference taken to the nearest lattice point, then its neighbours
        d = [a - b - round(a - b) for a, b in zip(image, xyz)]
        best = min(
            cell.orthogonalize(gemmi.Fractional(d[0] + i, d[1] + j, d[2] + k)).length()
            for i, j, k in itertools.product((-1, 0, 1), repeat=3))
        if best < 0.1:
            count += 1
    return count


# (symbol as the program writes it, symbol for gemmi without the origin choice)
ORIGIN_GROUPS = [
    ('P N N N', 'P n n n'), ('P B A N', 'P b a n'), ('P M M N', 'P m m n'), ('C C C A', 'C c c a'),
    ('F D D D', 'F d d d'), ('P 4/N', 'P 4/n'), ('P 42/N', 'P 42/n'), ('I 41/A', 'I 41/a'),
    ('P 4/N B M', 'P 4/n b m'), ('P 4/N N C', 'P 4/n n c'), ('P 4/N M M', 'P 4/n m m'),
    ('P 4/N C C', 'P 4/n c c'), ('P 42/N B C', 'P 42/n b c'), ('P 42/N N M', 'P 42/n n m'),
    ('P 42/N M C', 'P 42/n m c'), ('P 42/N C M', 'P 42/n c m'), ('I 41/A M D', 'I 41/a m d'),
    ('I 41/A C D', 'I 41/a c d'), ('P N -3', 'P n -3'), ('F D -3', 'F d -3'),
    ('P N -3 N', 'P n -3 n'), ('P N -3 M', 'P n -3 m'), ('F D -3 M', 'F d -3 m'),
    ('F D -3 C', 'F d -3 c'),
]

# Extra origin-choice-1 positions: the spinel sites 16d and 32e of F d -3 m.
ORIGIN_EXTRA = {'F D -3 M': [(0.625, 0.625, 0.625), (0.387, 0.387, 0.387)]}

DEN = gemmi.Op.DEN


def operation_set(sg):
    return {(tuple(map(tuple, op.rot)), tuple(t % DEN for t in op.tran)) for op in sg.operations()}


def shifts_between(sg1, sg2):
    """Every v (steps of 1/8) with {v} G1 {-v} = G2."""
    target = operation_set(sg2)
    found = []
    for v in itertools.product(range(0, DEN, DEN // 8), repeat=3):
        moved = set()
        for rot, tran in operation_set(sg1):
            rv = [sum(rot[i][j] * v[j] for j in range(3)) // DEN for i in range(3)]
            moved.add((rot, tuple((tran[i] + v[i] - rv[i]) % DEN for i in range(3))))
        if moved == target:
            found.append(tuple(x / DEN for x in v))
    return found


def orbit(sg, xyz):
    points = set()
    for op in sg.operations():
        points.add(tuple(round(v % 1.0, 4) % 1.0 for v in op.apply_to_xyz(list(xyz))))
    return sorted(points)


def origin_lines():
    lines = []
    for symbol, name in ORIGIN_GROUPS:
        sg1 = gemmi.SpaceGroup(name + ':1')
        sg2 = gemmi.SpaceGroup(name + ':2')
        shifts = shifts_between(sg1, sg2)
        assert shifts, name
        lines.append('SHIFTS | %s | %s' % (symbol, ' ; '.join('%g %g %g' % v for v in shifts)))
        # a general position, the origin of choice 1, and the origin of
        # choice 2 (an inversion centre) in choice-1 coordinates
        positions = [(0.1234, 0.2345, 0.3456), (0.0, 0.0, 0.0),
                     tuple((-v) % 1.0 for v in shifts[0])] + ORIGIN_EXTRA.get(symbol, [])
        for xyz in positions:
            points = orbit(sg1, xyz)
            lines.append('ORBIT | %s | %s | %s' % (symbol, ' '.join('%.4f' % v for v in xyz),
                                                  ' ; '.join('%.4f %.4f %.4f' % p for p in points)))
    return lines


def site_lines(cases, position_format):
    """One line per position of cases ((symbol, symbol for gemmi, cell,
    positions) each): symbol | cell | x y z | count, each coordinate written
    with position_format."""
    lines = []
    for symbol, name, cell_values, positions in cases:
        sg = gemmi.SpaceGroup(name)
        cell = gemmi.UnitCell(*cell_values)
        for xyz in positions:
            n = count_operations(sg, cell, xyz)
            lines.append('%s | %s | %s | %d' % (symbol, ' '.join('%g' % v for v in cell_values),
                                                ' '.join(position_format % v for v in xyz), n))
    return lines


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, 'w') as out:
        out.write('\n'.join(site_lines(CASES, '%.7f')) + '\n')
    with open(ORIGIN_OUT, 'w') as out:
        out.write('\n'.join(origin_lines()) + '\n')


if __name__ == '__main__':
    main()
