#!/usr/bin/python3
"""Site-symmetry counts of the atoms of the untouched-OK table's and the folder scenarios' phases, from gemmi.

Writes tests/app/data/untouched_ok_sites.txt, one line per atom:
  symbol | a b c alpha beta gamma | x y z | count
where symbol is written as the project's SPGR record holds it and count is the
number of gemmi's operations (centring included) that map the position onto
itself (within 0.1 Angstrom, modulo whole cell translations): the first
integer of the atom's XYZ record, as the phase editor works it out.
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_site_symmetry_reference import site_lines  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), '..', 'app', 'data', 'untouched_ok_sites.txt')

RHOMBOHEDRAL_AXES = (5.1, 5.1, 5.1, 80, 80, 80)
HEXAGONAL_AXES = (4.38, 4.38, 30.5, 90, 90, 120)
CUBIC = (4.3596, 4.3596, 4.3596, 90, 90, 90)
# The two atoms of the first phase where it is not the example's.
TWO_ATOMS = [(0.1, 0.2, 0.3), (0.35, 0.15, 0.05)]
HEXAGONAL_ATOMS = [(0.1, 0.25, 0.3), (0.35, 0.15, 0.05)]

# (symbol as the SPGR record holds it, symbol for gemmi, cell, positions)
CASES = [
    ('R 3 R', 'R 3:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R -3 M R', 'R -3 m:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R 3 2 R', 'R 3 2:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R 3 M R', 'R 3 m:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R 3 C R', 'R 3 c:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R -3 C R', 'R -3 c:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R-3m:R', 'R -3 m:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R 3 m :R', 'R 3 m:R', RHOMBOHEDRAL_AXES, TWO_ATOMS),
    ('R -3 M', 'R -3 m:H', HEXAGONAL_AXES, HEXAGONAL_ATOMS),
    ('R -3 M H', 'R -3 m:H', HEXAGONAL_AXES, HEXAGONAL_ATOMS),
    ('R-3m:H', 'R -3 m:H', HEXAGONAL_AXES, HEXAGONAL_ATOMS),
    ('F M 3 M', 'F m -3 m', CUBIC, [(0, 0, 0), (0.25, 0.25, 0.25)]),
    ('F -4 3 M', 'F -4 3 m', CUBIC, [(0, 0, 0), (0.25, 0.25, 0.25)]),
    ('P 1', 'P 1', (2.665, 2.665, 4.947, 90, 90, 120), [(0.33333, 0.66667, 0.25)]),
    # 3C-SiC on the primitive rhombohedral axes of its face-centred cell, as
    # the folder scenarios (tests/app/folder_scenario.hpp) write it
    ('R 3 M R', 'R 3 m:R', (3.0827, 3.0827, 3.0827, 60, 60, 60), [(0, 0, 0), (0.25, 0.25, 0.25)]),
]


def main():
    with open(OUT, 'w') as out:
        out.write('\n'.join(site_lines(CASES, '%g')) + '\n')


if __name__ == '__main__':
    main()
