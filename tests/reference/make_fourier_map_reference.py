#!/usr/bin/python3
"""Reference maps for the Fourier calculation tests.

For a few small structures (point atoms with a Gaussian form factor) this
computes, with numpy and gemmi's symmetry operators, the structure factors
of every reflection in a sphere of sin(theta)/lambda, picks one reflection
per symmetry orbit (Friedel mates included) as the input a refinement would
write, and sums the full sphere directly (no symmetry, exact trigonometry)
on the default map grid (-0.04 to 1.04 in steps of 0.04 along each axis).
A refinement in Laue class -3 writes each hk0 set as two lines (one per
rotation orbit, (1 0 0) and (0 1 0)); the trigonal case does so too.

Writes tests/fourier/data/fourier_map_reference.txt. Run once with Debian's
python3 (numpy, gemmi); the output is committed.
"""
import math
import os

import gemmi
import numpy as np

CASES = [
    # name, symbol, cell, atoms (x, y, z, Z), stl limit
    ("monoclinic", "P 1 21 1", (5.0, 6.0, 7.0, 90.0, 100.0, 90.0),
     [(0.20, 0.30, 0.15, 8.0), (0.55, 0.10, 0.60, 4.0)], 0.45),
    ("hexagonal", "P 61", (5.0, 5.0, 8.0, 90.0, 90.0, 120.0),
     [(0.30, 0.10, 0.05, 8.0)], 0.40),
    ("tetragonal", "P 41 21 2", (5.5, 5.5, 7.0, 90.0, 90.0, 90.0),
     [(0.15, 0.35, 0.20, 8.0)], 0.40),
    ("trigonal", "P 3", (5.2, 5.2, 6.0, 90.0, 90.0, 120.0),
     [(0.30, 0.15, 0.10, 8.0), (0.45, 0.10, 0.55, 8.0)], 0.45),
]
SPLIT_HK0 = {"P 3"}   # symbols whose hk0 sets come as two lines
B_FORM = 1.5          # f = Z exp(-B s^2), s = sin(theta)/lambda
WAVELENGTH = 1.5406
GRID = -0.04 + 0.04 * np.arange(28)


def images(sg, atoms):
    out = []
    for x, y, z, zn in atoms:
        seen = []
        for op in sg.operations():
            p = np.mod(np.array(op.apply_to_xyz([x, y, z])), 1.0)
            if not any(np.allclose(p, q, atol=1e-6) or
                       np.allclose(np.mod(p - q + 0.5, 1.0) - 0.5, 0, atol=1e-6) for q in seen):
                seen.append(p)
        out += [(p, zn) for p in seen]
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "fourier", "data", "fourier_map_reference.txt")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    lines = []
    for name, symbol, cell_par, atoms, stl_max in CASES:
        cell = gemmi.UnitCell(*cell_par)
        sg = gemmi.SpaceGroup(symbol)
        ops = sg.operations()
        imgs = images(sg, atoms)
        volume = cell.volume
        hmax = 12
        sphere = []
        for h in range(-hmax, hmax + 1):
            for k in range(-hmax, hmax + 1):
                for l in range(-hmax, hmax + 1):
                    stl = 0.5 / cell.calculate_d([h, k, l]) if (h, k, l) != (0, 0, 0) else 0.0
                    if stl <= stl_max:
                        sphere.append((h, k, l, stl))

        def structure_factor(h, k, l, stl):
            f = 0j
            for p, zn in imgs:
                f += zn * math.exp(-B_FORM * stl * stl) * np.exp(2j * math.pi * (h * p[0] + k * p[1] + l * p[2]))
            return f

        fvals = {(h, k, l): (structure_factor(h, k, l, s), s) for h, k, l, s in sphere}
        f000 = fvals[(0, 0, 0)][0].real
        # One input reflection per orbit of the point group with Friedel mates.
        covered = set()
        reps = []
        for h, k, l, s in sorted(sphere, key=lambda r: (r[3], r[0], r[1], r[2])):
            if (h, k, l) == (0, 0, 0) or (h, k, l) in covered:
                continue
            for op in ops:
                m = tuple(op.apply_to_hkl([h, k, l]))
                covered.add(m)
                covered.add(tuple(-v for v in m))
            reps.append((h, k, l, s))
            if symbol in SPLIT_HK0 and l == 0:
                mate = max(tuple(op.apply_to_hkl([-h, -k, -l])) for op in ops)
                reps.append(mate + (s,))
        # The full-sphere sum.
        x, y, z = np.meshgrid(GRID, GRID, GRID, indexing="ij")
        rho = np.zeros_like(x)
        for (h, k, l), (f, s) in fvals.items():
            rho += (f * np.exp(-2j * math.pi * (h * x + k * y + l * z))).real
        rho /= volume
        rmax = np.abs(rho).max()
        scaled = np.round(999.0 * rho / rmax).astype(int)
        sum_f = sum(abs(f) for f, s in fvals.values()) / volume
        # Three table look-ups of at most half a thousandth of a turn each.
        tolerance = 999.0 / rmax * sum_f * 3 * math.pi / 1000.0 + 1.0
        lines.append(f"CASE {name}")
        lines.append(f"SPGR {symbol}")
        lines.append("CELL " + " ".join(f"{v:.4f}" for v in cell_par))
        lines.append(f"F000 {f000:.4f}")
        lines.append(f"STL {stl_max:.4f}")
        for h, k, l, s in reps:
            f = fvals[(h, k, l)][0]
            phase = math.atan2(f.imag, f.real) % (2 * math.pi)
            two_theta = 2 * math.degrees(math.asin(s * WAVELENGTH))
            lines.append(f"REFL {h} {k} {l} {abs(f)**2:.4f} {s:.6f} {phase:.6f} {two_theta:.4f}")
        lines.append(f"RMAX {rmax:.6f}")
        lines.append(f"TOLERANCE {tolerance:.2f}")
        for p, zn in imgs:
            lines.append("ATOM " + " ".join(f"{v:.6f}" for v in p))
        for iz in range(28):
            for iy in range(28):
                lines.append("ROW " + " ".join(str(scaled[ix, iy, iz]) for ix in range(28)))
        lines.append("END")
    with open(target, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
