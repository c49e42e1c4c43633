#!/usr/bin/python3
# Distinct neighbours of each atom of a 3C-SiC-like phase (F -4 3 m, Si at
# the origin, C at 1/4 1/4 1/4, a = 4.3596 A) within the distance windows of
# the restraint set-up tests. gemmi expands the two sites into the unit cell
# (merging the images that fall on one place); whole-cell translations of
# -2..2 then give every distinct image, and gemmi's orthogonalisation the
# distances. One line per window and central atom:
#   W central min max count, then "label distance" of each neighbour by distance.
# Run once with Debian's /usr/bin/python3; writes restraint_neighbours.txt.
import itertools
import os

import gemmi

CELL = (4.3596, 4.3596, 4.3596, 90, 90, 90)
SITES = [("Si", "Si", (0.0, 0.0, 0.0)), ("C", "C", (0.25, 0.25, 0.25))]
WINDOWS = [(1.2, 2.0), (1.2, 3.2), (1.2, 3.7)]


def structure():
    small = gemmi.SmallStructure()
    small.cell = gemmi.UnitCell(*CELL)
    small.spacegroup_hm = "F -4 3 m"
    for label, element, xyz in SITES:
        site = gemmi.SmallStructure.Site()
        site.label = label
        site.type_symbol = element
        site.fract = gemmi.Fractional(*xyz)
        site.occ = 1.0
        small.add_site(site)
    small.setup_cell_images()
    return small


def neighbours(small, central, low, high):
    centre = small.cell.orthogonalize(central.fract)
    found = []
    for site in small.get_all_unit_cell_sites():
        for t in itertools.product(range(-2, 3), repeat=3):
            f = site.fract
            p = small.cell.orthogonalize(gemmi.Fractional(f.x + t[0], f.y + t[1], f.z + t[2]))
            d = p.dist(centre)
            if low <= d <= high:
                found.append((d, site.label))
    return sorted(found)


def main():
    small = structure()
    out = [f"# gemmi {gemmi.__version__}; F -4 3 m, cell {CELL[0]}, Si 0 0 0, C 1/4 1/4 1/4"]
    for low, high in WINDOWS:
        for central in small.sites:
            found = neighbours(small, central, low, high)
            items = " ".join(f"{label} {d:.4f}" for d, label in found)
            out.append(f"W {central.label} {low} {high} {len(found)} {items}")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "restraint_neighbours.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
