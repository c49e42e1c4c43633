#!/usr/bin/python3
# Writes tests/engine/data/structure_factor_reference.txt: squared structure
# factors, averaged over the Friedel pair, by cctbx's direct summation, for a
# set of structures, with everything the engine needs to compute them: the
# reciprocal metric terms, all symmetry operators, the atoms with their site
# divisors (operators / site multiplicity), form factors (IT92 four-Gaussian
# coefficients from gemmi) and f', f''. Run with Debian's /usr/bin/python3.
import math
import os

import gemmi
from cctbx import crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "engine", "data", "structure_factor_reference.txt")
WAVELENGTH = 1.5406
D_MIN = 1.0

# name, space group, cell, atoms (label, element, x, y, z, B, occupancy, f', f'', betas or None)
STRUCTURES = [
    ("NaCl", "F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), [
        ("Na1", "Na", 0.0, 0.0, 0.0, 1.2, 1.0, 0.13, 0.12, None),
        ("Cl1", "Cl", 0.5, 0.5, 0.5, 0.9, 1.0, 0.35, 0.70, None)]),
    ("Si", "F d -3 m :2", (5.431, 5.431, 5.431, 90, 90, 90), [
        ("Si1", "Si", 0.125, 0.125, 0.125, 0.47, 1.0, 0.24, 0.33, None)]),
    ("corundum", "R -3 c :H", (4.759, 4.759, 12.991, 90, 90, 120), [
        ("Al1", "Al", 0.0, 0.0, 0.35216, 0.3, 1.0, 0.20, 0.25, None),
        ("O1", "O", 0.30624, 0.0, 0.25, 0.4, 1.0, 0.05, 0.03, None)]),
    ("quartz", "P 32 2 1", (4.9134, 4.9134, 5.4052, 90, 90, 120), [
        ("Si1", "Si", 0.4697, 0.0, 0.0, 0.6, 1.0, 0.24, 0.33, None),
        ("O1", "O", 0.4135, 0.2669, 0.1191, 0.9, 1.0, 0.05, 0.03, None)]),
    ("P21c", "P 1 21/c 1", (7.12, 9.35, 6.04, 90, 104.3, 90), [
        ("Fe1", "Fe", 0.1234, 0.2211, 0.3456, 0.8, 1.0, -1.13, 3.20, None),
        ("O1", "O", 0.3803, 0.0512, 0.1790, 1.1, 0.85, 0.05, 0.03, None),
        ("C1", "C", 0.7710, 0.4121, 0.9011, 1.5, 1.0, 0.02, 0.01, None),
        ("O2", "O", 0.0, 0.5, 0.5, 1.3, 1.0, 0.05, 0.03, None)]),
    ("aniso", "P 21 21 21", (5.25, 7.41, 8.93, 90, 90, 90), [
        ("Zn1", "Zn", 0.1021, 0.2314, 0.0717, 0.0, 1.0, -1.55, 0.68,
         (0.0120, 0.0062, 0.0041, 0.0011, -0.0008, 0.0005)),
        ("S1", "S", 0.6345, 0.1032, 0.4125, 0.0, 1.0, 0.32, 0.56,
         (0.0150, 0.0070, 0.0032, -0.0020, 0.0010, 0.0003)),
        ("N1", "N", 0.3120, 0.4410, 0.2220, 1.4, 1.0, 0.03, 0.02, None)]),
]


def metric_terms(uc):
    # 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk
    g = uc.reciprocal_metrical_matrix()   # (a*a*, b*b*, c*c*, a*b*, a*c*, b*c*)
    return (g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3])


with open(out, "w") as f:
    f.write("# One block per structure; see make_structure_factor_reference.py.\n")
    f.write("wavelength %.6f\n" % WAVELENGTH)
    for name, symbol, cell, atoms in STRUCTURES:
        info = sgtbx.space_group_info(symbol)
        group = info.group()
        symmetry = crystal.symmetry(unit_cell=cell, space_group_info=info)
        uc = symmetry.unit_cell()
        types = {}
        scatterers = flex.xray_scatterer()
        for label, element, x, y, z, b, occ, fp, fdp, betas in atoms:
            sc = xray.scatterer(label=label, site=(x, y, z), occupancy=occ,
                                scattering_type=element, fp=fp, fdp=fdp)
            if betas is None:
                sc.u_iso = b / (8 * math.pi ** 2)
            else:
                # engine exponent sum beta_ij h_i h_j = 2 pi^2 h U* h
                b11, b22, b33, b12, b13, b23 = betas
                sc.flags.set_use_u_iso(False)
                sc.flags.set_use_u_aniso(True)
                sc.u_star = tuple(v / (2 * math.pi ** 2) for v in (b11, b22, b33, b12, b13, b23))
            scatterers.append(sc)
            it = gemmi.Element(element).it92
            types[element] = xray_scattering.gaussian(list(it.a), list(it.b), it.c)
        structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
        registry = structure.scattering_type_registry(custom_dict=types)
        unique = miller.build_set(symmetry, anomalous_flag=False, d_min=D_MIN).indices()
        both = flex.miller_index(list(unique) + [(-h[0], -h[1], -h[2]) for h in unique])
        full = miller.set(symmetry, both, anomalous_flag=True)
        fc = full.structure_factors_from_scatterers(structure, algorithm="direct").f_calc().data()
        n = len(unique)
        f.write("structure %s\n" % name)
        f.write("centric %d\n" % (2 if group.is_origin_centric() else 1))
        f.write("metric %s\n" % " ".join("%.9g" % v for v in metric_terms(uc)))
        ops = group.all_ops()
        f.write("operators %d\n" % len(ops))
        for op in ops:
            r = op.r().as_double()
            t = op.t().as_double()
            f.write("%s\n" % " ".join("%.9g" % v for v in
                                      (r[0], r[1], r[2], t[0], r[3], r[4], r[5], t[1], r[6], r[7], r[8], t[2])))
        f.write("atoms %d\n" % len(atoms))
        sites = structure.sites_frac()
        site_table = structure.site_symmetry_table()
        for i, (label, element, x, y, z, b, occ, fp, fdp, betas) in enumerate(atoms):
            divisor = group.order_z() // site_table.get(i).multiplicity()
            it = gemmi.Element(element).it92
            coeff = []
            for a, bb in zip(it.a, it.b):
                coeff += [a, bb]
            coeff.append(it.c)
            s = sites[i]
            f.write("%s %s %s %.9g %.9g %.9g %.9g %.9g %d %s\n" % (
                label, " ".join("%.9g" % v for v in coeff), "%.9g %.9g" % (fp, fdp),
                s[0], s[1], s[2], b if betas is None else 0.0, occ, divisor,
                " ".join("%.9g" % v for v in (betas or (0, 0, 0, 0, 0, 0)))))
        f.write("reflections %d\n" % n)
        for i, h in enumerate(unique):
            f2 = 0.5 * (abs(fc[i]) ** 2 + abs(fc[n + i]) ** 2)
            f.write("%d %d %d %.10g %.10g\n" % (h[0], h[1], h[2], f2, fc[i].real))
