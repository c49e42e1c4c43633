#!/usr/bin/python3
"""Writes pattern files made of measured counts in layouts the readers must
read as written or refuse, and the points an independent reader finds in the
ones that are read.

The counts are fityk's measured SiC_Zn.dat (20-100 degrees in steps of 0.02,
Debian package fityk, /usr/share/fityk/samples/):

  probe_cif_angle_count.cif  a powder CIF whose loop names the angle and the
                             count, 201 lines "  20.00 49" from 20.00 degrees
  probe_cif_joined.cif       the same lines under a loop that names only the
                             count
  probe_dat_first_line.dat   1700 counts ten a line in eight columns, under
                             the first line "    4.00     .08   Sheet 7"
  probe_dat_ill_title.dat    a title line, the scan on line 2, then 1741
                             counts ten a line as (count cells, count) pairs
                             in (i2,i6), as ILL/LLB files lay them out
  probe_epf_points.epf       200 points: angle, count and its e.s.d.
  probe_gdf_ten_columns.gdf  a gdf file of 200 counts right-justified in ten
                             columns
  probe_uxd_two_ranges.uxd   a uxd file of two ranges, 100 counts from 20.00
                             and 100 from 40.00 degrees, a blank line between

probe_reference.txt records, for the files that are read, the points
xyconv (Debian package libxy-bin) reads in the CIF, and for the others (no
xylib reader of their layout; its uxd reader joins the two ranges as
columns of one block) the counts of SiC_Zn.dat they were made of, in the
columns of format_reference.txt.

Run once with Debian's python:
    /usr/bin/python3 tests/reference/make_read_or_refuse_probes.py /usr/share/fityk/samples
"""
import math
import pathlib
import subprocess
import sys

from make_dat_layouts import DATA, measured, write   # the fityk samples read and written alike


def row(name, code, points):
    counts = [c for _, c in points]
    peak = max(range(len(counts)), key=lambda i: counts[i])
    return "%s %d %d %.6f %.6f %.1f %.1f %.1f %d %.1f" % (
        name, code, len(points), points[0][0], points[-1][0], counts[0], counts[-1], sum(counts),
        peak + 1, counts[peak])


def xyconv_points(name, kind):
    out = subprocess.run(["xyconv", "-t", kind, str(DATA / name), "-"], check=True,
                         capture_output=True, text=True).stdout
    # the angle in the first column, the intensity in the last
    return [(float(line.split()[0]), float(line.split()[-1])) for line in out.splitlines()
            if line.strip() and not line.startswith("#")]


def cif(points, items):
    head = ["data_SiC_Zn",
            "_pd_meas_2theta_range_min      %.3f" % points[0][0],
            "_pd_meas_2theta_range_max      %.3f" % points[-1][0],
            "_pd_meas_2theta_range_inc      %.3f" % 0.02,
            "loop_"] + items
    return head + ["  %.2f %d" % p for p in points]


def main(samples):
    sic = measured(pathlib.Path(samples) / "SiC_Zn.dat")
    counts = [c for _, c in sic]
    rows = ["# file FRMT points first-two-theta last-two-theta first-count last-count count-sum peak-point peak-count",
            "# written by tests/reference/make_read_or_refuse_probes.py from fityk's SiC_Zn.dat;",
            "# the CIF row as xyconv (xylib) reads it, the others from the counts themselves"]

    first_cif = sic[:201]
    write("probe_cif_angle_count.cif", cif(first_cif, ["  _pd_meas_2theta_scan", "  _pd_meas_intensity_total"]))
    write("probe_cif_joined.cif", cif(first_cif, ["  _pd_meas_intensity_total"]))
    rows.append(row("probe_cif_angle_count.cif", 8, xyconv_points("probe_cif_angle_count.cif", "pdcif")))

    dat = [counts[k:k + 10] for k in range(0, 1700, 10)]
    write("probe_dat_first_line.dat", ["    4.00     .08   Sheet 7"] + ["".join("%8d" % c for c in line) for line in dat])
    rows.append(row("probe_dat_first_line.dat", 6, [(4.0 + 0.08 * i, c) for i, c in enumerate(counts[:1700])]))

    ill = [counts[k:min(k + 10, 1741)] for k in range(0, 1741, 10)]
    write("probe_dat_ill_title.dat",
          ["K2(DSO4)(D2PO4) T= Room Temp  lambda= 1.2251",
           "   20.000    0.020   54.800",
           "   10000.    1741"] + ["".join("%2d%6d" % (1, c) for c in line) for line in ill])

    epf = sic[:200]
    write("probe_epf_points.epf", ["%.2f %d %.2f" % (a, c, math.sqrt(c)) for a, c in epf])
    rows.append(row("probe_epf_points.epf", 9, epf))

    gdf = ["SiC_Zn, counts right-justified in ten columns"] + ["header line %d" % k for k in range(2, 10)]
    gdf += ["<endc>", "20.00", "23.98", "0.02", "skip", "skip", "skip"] + ["%10d" % c for c in counts[:200]]
    write("probe_gdf_ten_columns.gdf", gdf)

    second = next(i for i, (angle, _) in enumerate(sic) if abs(angle - 40.0) < 1e-6)
    uxd = ["; SiC_Zn in two ranges", "_FILEVERSION=1", "_WL1=1.540600", "_DRIVE=COUPLED",
           "; (Data for Range number 1)", "_STEPTIME=1.000000", "_STEPSIZE=0.020000", "_newstep= 0.020000",
           "_START=20.000000", "_2THETACOUNTS"]
    uxd += ["%10.4f %10d" % p for p in sic[:100]]
    uxd += ["", "; (Data for Range number 2)", "_STEPTIME=1.000000", "_STEPSIZE=0.020000", "_newstep= 0.020000",
            "_START=40.000000", "_2THETACOUNTS"]
    uxd += ["%10.4f %10d" % p for p in sic[second:second + 100]]
    write("probe_uxd_two_ranges.uxd", uxd)
    rows.append(row("probe_uxd_two_ranges.uxd", 7, sic[:100]))

    (DATA / "probe_reference.txt").write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
