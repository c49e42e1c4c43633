#!/usr/bin/python3
"""Site-symmetry counts of positions in a few space groups, from gemmi.

Writes tests/editors/data/site_symmetry_reference.txt, one line per case:
  symbol | a b c alpha beta gamma | x y z | count
where count is the number of gemmi's operations (centring included) that map
the position onto itself modulo whole cell translations, measured in the
cell's metric within 0.1 Angstrom. Run once with Debian's /usr/bin/python3;
the output is committed.
"""
import itertools
import os

import gemmi

OUT = os.path.join(os.path.dirname(__file__), '..', 'editors', 'data', 'site_symmetry_reference.txt')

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
]


def count_operations(sg, cell, xyz):
    here = gemmi.Fractional(*xyz)
    count = 0
    for op in sg.operations():
        image = gemmi.Fractional(*op.apply_to_xyz(list(xyz)))
        best = min(
            cell.orthogonalize(gemmi.Fractional(image.x - here.x + i, image.y - here.y + j,
                                                image.z - here.z + k)).length()
            for i, j, k in itertools.product((-1, 0, 1), repeat=3))
        if best < 0.1:
            count += 1
    return count


def main():
    lines = []
    for symbol, name, cell_values, positions in CASES:
        sg = gemmi.SpaceGroup(name)
        cell = gemmi.UnitCell(*cell_values)
        for xyz in positions:
            n = count_operations(sg, cell, xyz)
            lines.append('%s | %s | %s | %d' % (symbol, ' '.join('%g' % v for v in cell_values),
                                                ' '.join('%.7f' % v for v in xyz), n))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
