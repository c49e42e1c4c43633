#!/usr/bin/python3
"""Reference values for the least-squares tests of the engine, from numpy and
gemmi.

Writes tests/engine/data/least_squares_reference.txt with lines:
  inverse seed n m shift | cond x(1..n) diag(1..n) row1(1..n) rowN(1..n)
      the normal matrix A = B B^T / m + shift I (B n x m from the generator
      below, rounded to single precision as the engine holds it), its
      condition number, the solution x of A x = b (b the next n numbers of
      the generator) and the diagonal, first and last row of inv(A), all
      from numpy in double precision;
  cell laue A B C D E F V11 V12 .. V66 (upper triangle) | a b c al be ga
       and their six e.s.d.s, from a finite-difference Jacobian of the direct
       cell (numpy's inverse of the reciprocal metric) times V;
  least A B C D E F | l   the least eigenvalue of the reciprocal metric
       [[A, F/2, E/2], [F/2, B, D/2], [E/2, D/2, C]] (numpy's eigvalsh):
       cells from gemmi (cubic, tetragonal, hexagonal, monoclinic, triclinic,
       one whose gamma nearly equals alpha + beta), and coefficients that are
       no cell (a negative A, an F past 2 sqrt(A B), gamma past alpha + beta);
  distance i k | d   distances between the seven restraint positions of the
       restraint fixture (monoclinic cell, operators x,y,z and
       -x,y+1/2,-z+1/2), from gemmi's orthogonalisation.
The generator is the 32-bit LCG s = (1664525 s + 1013904223) mod 2^32 with
u = s / 2^32 - 0.5, so the tests can build the same matrices exactly.
Run once with Debian's /usr/bin/python3; the output is committed.
"""
import math
import os

import gemmi
import numpy

OUT = os.path.join(os.path.dirname(__file__), '..', 'engine', 'data', 'least_squares_reference.txt')


def lcg(seed):
    s = seed
    while True:
        s = (1664525 * s + 1013904223) % 2**32
        yield s / 2**32 - 0.5


def normal_matrix(seed, n, m, shift):
    g = lcg(seed)
    B = numpy.array([[next(g) for _ in range(m)] for _ in range(n)])
    b = numpy.array([next(g) for _ in range(n)], dtype=numpy.float32).astype(float)
    A = (B @ B.T / m + shift * numpy.eye(n)).astype(numpy.float32).astype(float)
    return A, b


def inverse_lines():
    lines = []
    for seed, n, m, shift in [(1, 5, 5, 0.1), (2, 50, 60, 0.05), (3, 400, 400, 0.05),
                              (4, 30, 28, 1e-4), (5, 12, 10, 1e-5)]:
        A, b = normal_matrix(seed, n, m, shift)
        inv = numpy.linalg.inv(A)
        x = numpy.linalg.solve(A, b)
        values = [numpy.linalg.cond(A)] + list(x) + list(numpy.diag(inv)) + list(inv[0]) + list(inv[-1])
        lines.append('inverse %d %d %d %g | %s' % (seed, n, m, shift, ' '.join('%.10e' % v for v in values)))
    return lines


def direct_cell(g):
    A, B, C, D, E, F = g
    G = numpy.linalg.inv(numpy.array([[A, F / 2, E / 2], [F / 2, B, D / 2], [E / 2, D / 2, C]]))
    a, b, c = math.sqrt(G[0, 0]), math.sqrt(G[1, 1]), math.sqrt(G[2, 2])
    al = math.degrees(math.acos(G[1, 2] / (b * c)))
    be = math.degrees(math.acos(G[0, 2] / (a * c)))
    ga = math.degrees(math.acos(G[0, 1] / (a * b)))
    return numpy.array([a, b, c, al, be, ga])


def coefficients(cell):
    r = gemmi.UnitCell(*cell).reciprocal()
    ca, cb, cg = (math.cos(math.radians(x)) for x in (r.alpha, r.beta, r.gamma))
    values = [r.a**2, r.b**2, r.c**2, 2 * r.b * r.c * ca, 2 * r.a * r.c * cb, 2 * r.a * r.b * cg]
    return [0.0 if abs(v) < 1e-12 else v for v in values]   # right angles exactly


def cell_lines():
    lines = []
    cases = [
        # monoclinic (b unique): A, B, C, E refined, D and F fixed
        (3, (5.1, 6.2, 7.3, 90, 104.5, 90), [0, 1, 2, 4]),
        # triclinic: all six refined
        (1, (5.2, 6.1, 7.4, 82.0, 97.0, 111.0), [0, 1, 2, 3, 4, 5]),
        # obtuse alpha
        (1, (4.9, 5.7, 6.3, 118.0, 95.0, 101.0), [0, 1, 2, 3, 4, 5]),
    ]
    g = lcg(11)
    for laue, cell, refined in cases:
        coeff = numpy.array(coefficients(cell))
        # a positive-definite V with e.s.d.s of about 1e-4 of each coefficient
        M = numpy.array([[next(g) for _ in range(6)] for _ in range(6)])
        S = numpy.diag(numpy.abs(coeff) * 1e-4 + 1e-7)
        V = S @ (M @ M.T + 0.5 * numpy.eye(6)) @ S
        mask = numpy.zeros(6)
        mask[refined] = 1
        V = (V * numpy.outer(mask, mask)).astype(numpy.float32).astype(float)
        coeff = coeff.astype(numpy.float32).astype(float)
        J = numpy.zeros((6, 6))
        for j in range(6):
            h = 1e-6 * max(abs(coeff[j]), 1e-3)
            up, down = coeff.copy(), coeff.copy()
            up[j] += h
            down[j] -= h
            J[:, j] = (direct_cell(up) - direct_cell(down)) / (2 * h)
        values = direct_cell(coeff)
        esd = numpy.sqrt(numpy.diag(J @ V @ J.T))
        upper = [V[i, j] for i in range(6) for j in range(i, 6)]
        lines.append('cell %d %s | %s' % (laue, ' '.join('%.9e' % v for v in list(coeff) + upper),
                                          ' '.join('%.9e' % v for v in list(values) + list(esd))))
    return lines


def least_lines():
    cells = [(4.3596, 4.3596, 4.3596, 90, 90, 90), (5.0, 5.0, 12.0, 90, 90, 90), (2.6649, 2.6649, 4.9468, 90, 90, 120),
             (5.1, 6.2, 7.3, 90, 104.5, 90), (5.2, 6.1, 7.4, 82.0, 97.0, 111.0),
             (4.9, 5.7, 6.3, 118.0, 95.0, 101.0), (5.0, 5.0, 5.0, 40.0, 40.0, 79.9)]
    metrics = [coefficients(cell) for cell in cells]
    metrics += [[-0.013, -0.013, -0.013, 0, 0, 0], [0.01, 0.01, 0.01, 0, 0, 0.03],
                coefficients((5.0, 5.0, 5.0, 40.0, 40.0, 79.9))[:5] + [0.0]]
    # the last: the cell above with gamma* at 90 degrees, which no cell of
    # those alpha* and beta* has
    lines = []
    for g in metrics:
        g = numpy.array(g, dtype=numpy.float32).astype(float)
        A, B, C, D, E, F = g
        M = numpy.array([[A, F / 2, E / 2], [F / 2, B, D / 2], [E / 2, D / 2, C]])
        lines.append('least %s | %.17e' % (' '.join('%.17e' % v for v in g), numpy.linalg.eigvalsh(M)[0]))
    return lines


# The restraint fixture: cell, atoms and the seven entries (atom, operator,
# translation digits) of one octahedral restraint.
RESTRAINT_CELL = (5.1, 6.2, 7.3, 90, 104.5, 90)
ATOMS = [(0.10, 0.20, 0.30), (0.35, 0.22, 0.28), (0.12, 0.45, 0.31), (0.08, 0.18, 0.05),
         (0.90, 0.70, 0.60), (0.15, 0.05, 0.62), (0.40, 0.95, 0.20), (0.60, 0.30, 0.85)]
ENTRIES = [(1, 1, 555), (2, 1, 555), (3, 1, 545), (4, 1, 555), (5, 2, 455), (6, 2, 556), (7, 2, 565)]


def apply(op, t, xyz):
    x, y, z = xyz
    p = (x, y, z) if op == 1 else (-x, y + 0.5, -z + 0.5)
    return (p[0] + t // 100 - 5, p[1] + (t % 100) // 10 - 5, p[2] + t % 10 - 5)


def distance_lines():
    cell = gemmi.UnitCell(*RESTRAINT_CELL)
    pos = [cell.orthogonalize(gemmi.Fractional(*apply(op, t, ATOMS[a - 1]))) for a, op, t in ENTRIES]
    return ['distance %d %d | %.9f' % (i, k, pos[i].dist(pos[k]))
            for i in range(7) for k in range(i + 1, 7)]


with open(OUT, 'w') as f:
    for line in inverse_lines() + cell_lines() + least_lines() + distance_lines():
        f.write(line + '\n')
