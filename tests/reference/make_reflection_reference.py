#!/usr/bin/python3
"""Reference reflection sets for the engine's reflection generation, from
cctbx (sgtbx, miller, uctbx).

For a battery of phases (engine symbol, cctbx symbol, cell, wavelengths and
two-theta range) writes every set of symmetry-equivalent, not systematically
absent reflections whose position lies in the range, for each wavelength:
its multiplicity (Friedel mates included), its two-theta in degrees, a flag
for sets within 0.01 degrees of an end of the range (either outcome is
accepted there), and all its members. Output: tests/engine/data/
reflection_battery.txt. Run once with Debian's /usr/bin/python3; the output
is committed.
"""
import math
import os

from cctbx import crystal, miller

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'reflection_battery.txt')
CU1, CU2 = 1.5406, 1.5444

# engine symbol, cctbx symbol, cell, (lambda1, lambda2), (start, end)
BATTERY = [
    ('P M -3 M', 'P m -3 m', (4.1, 4.1, 4.1, 90, 90, 90), (CU1, 0), (10, 150)),
    ('F M -3 M', 'F m -3 m', (4.05, 4.05, 4.05, 90, 90, 90), (CU1, CU2), (20, 140)),
    ('F D -3 M', 'F d -3 m', (8.4, 8.4, 8.4, 90, 90, 90), (CU1, 0), (10, 120)),
    ('I A -3 D', 'I a -3 d', (12.3, 12.3, 12.3, 90, 90, 90), (CU1, 0), (10, 70)),
    ('I M -3', 'I m -3', (7.0, 7.0, 7.0, 90, 90, 90), (CU1, 0), (10, 100)),
    ('P A -3', 'P a -3', (6.2, 6.2, 6.2, 90, 90, 90), (CU1, 0), (10, 100)),
    ('F M -3', 'F m -3', (7.5, 7.5, 7.5, 90, 90, 90), (CU1, 0), (10, 100)),
    ('P 63/M M C', 'P 63/m m c', (3.2, 3.2, 5.2, 90, 90, 120), (CU1, 0), (10, 120)),
    ('P 61 2 2', 'P 61 2 2', (5.1, 5.1, 11.3, 90, 90, 120), (CU1, 0), (10, 80)),
    ('P 6/M', 'P 6/m', (6.2, 6.2, 4.1, 90, 90, 120), (CU1, 0), (10, 90)),
    ('R -3 C', 'R -3 c:H', (4.76, 4.76, 12.99, 90, 90, 120), (CU1, 0), (10, 120)),
    ('R -3 C', 'R -3 c:H', (4.76, 4.76, 12.99, 90, 90, 120), (CU1, CU2), (20, 100)),
    ('R 3', 'R 3:H', (5.5, 5.5, 9.3, 90, 90, 120), (CU1, 0), (10, 90)),
    ('R -3 C R', 'R -3 c:R', (5.128, 5.128, 5.128, 55.28, 55.28, 55.28), (CU1, 0), (10, 120)),
    ('R -3 R', 'R -3:R', (5.5, 5.5, 5.5, 60.5, 60.5, 60.5), (CU1, 0), (10, 100)),
    ('P 31 2 1', 'P 31 2 1', (4.91, 4.91, 5.40, 90, 90, 120), (CU1, 0), (10, 100)),
    ('P -3 1 M', 'P -3 1 m', (5.0, 5.0, 4.0, 90, 90, 120), (CU1, 0), (10, 100)),
    ('P -3', 'P -3', (5.2, 5.2, 4.6, 90, 90, 120), (CU1, 0), (10, 100)),
    ('I 41/A M D', 'I 41/a m d :1', (3.78, 3.78, 9.51, 90, 90, 90), (CU1, 0), (10, 120)),
    ('P 42/N', 'P 42/n :1', (6.4, 6.4, 4.1, 90, 90, 90), (CU1, 0), (10, 100)),
    ('I 4/M', 'I 4/m', (6.4, 6.4, 4.1, 90, 90, 90), (CU1, 0), (10, 100)),
    ('P N M A', 'P n m a', (5.5, 7.6, 5.4, 90, 90, 90), (CU1, 0), (10, 90)),
    ('F D D D', 'F d d d :1', (8.2, 10.1, 11.3, 90, 90, 90), (CU1, 0), (10, 70)),
    ('C M C A', 'C m c a', (6.1, 11.2, 6.6, 90, 90, 90), (CU1, 0), (10, 80)),
    ('P B C A', 'P b c a', (10.2, 9.1, 8.3, 90, 90, 90), (CU1, 0), (10, 50)),
    ('P 1 21/C 1', 'P 1 21/c 1', (5.1, 6.2, 7.3, 90, 104.5, 90), (CU1, 0), (10, 90)),
    ('C 1 2/C 1', 'C 1 2/c 1', (10.0, 6.2, 7.3, 90, 110, 90), (CU1, 0), (10, 70)),
    ('I 1 2/A 1', 'I 1 2/a 1', (5.1, 6.2, 7.3, 90, 104.5, 90), (CU1, 0), (10, 90)),
    ('P 1 1 21/B', 'P 1 1 21/b', (5.1, 6.2, 7.3, 90, 90, 97), (CU1, 0), (10, 90)),
    ('B 1 1 2/M', 'B 1 1 2/m', (5.1, 6.2, 7.3, 90, 90, 97), (CU1, CU2), (10, 90)),
    ('I 1 1 2/M', 'I 1 1 2/m', (5.1, 6.2, 7.3, 90, 90, 97), (CU1, 0), (10, 90)),
    ('A 1 1 2/A', 'A 1 1 2/a', (5.1, 6.2, 7.3, 90, 90, 97), (CU1, 0), (10, 90)),
    ('P 2/M 1 1', 'P 2/m 1 1', (5.1, 6.2, 7.3, 99, 90, 90), (CU1, 0), (10, 90)),
    ('P -1', 'P -1', (5.1, 6.2, 7.3, 81, 96.5, 102.3), (CU1, CU2), (10, 60)),
]


def two_theta(d, wavelength):
    return 2 * math.degrees(math.asin(wavelength / (2 * d)))


def sets_of(cctbx_symbol, cell, wavelength, start, end):
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_symbol)
    group = symmetry.space_group()
    d_min = wavelength / (2 * math.sin(math.radians(end + 0.5) / 2))
    unique = miller.build_set(symmetry, anomalous_flag=False, d_min=d_min)
    for h, d in zip(unique.indices(), unique.d_spacings().data()):
        if group.is_sys_absent(h):
            continue
        position = two_theta(d, wavelength)
        if position < start - 0.01 or position > end + 0.01:
            continue
        members = set()
        for equivalent in miller.sym_equiv_indices(group, h).indices():
            members.add(equivalent.h())
            members.add(tuple(-i for i in equivalent.h()))
        edge = abs(position - start) < 0.01 or abs(position - end) < 0.01
        yield len(members), position, edge, sorted(members)


def main():
    lines = ['# case engine symbol|cell|lambda1 lambda2|start end',
             '# set wavelength multiplicity two-theta edge : members (cctbx)']
    for symbol, cctbx_symbol, cell, waves, (start, end) in BATTERY:
        lines.append('case %s|%s|%g %g|%g %g' % (symbol, ' '.join('%g' % v for v in cell),
                                                 waves[0], waves[1], start, end))
        for j, wavelength in enumerate(waves, start=1):
            if wavelength == 0:
                continue
            for count, position, edge, members in sets_of(cctbx_symbol, cell, wavelength, start, end):
                lines.append('set %d %d %.5f %d : %s' % (
                    j, count, position, edge, ' '.join('%d %d %d' % m for m in members)))
    with open(OUT, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
