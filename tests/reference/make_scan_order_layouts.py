#!/usr/bin/python3
"""Writes pattern files that an xy, txt or epf reading must refuse, or read,
by the order of their angles, and what an independent reading finds in the
ones that are read.

  real_pbso4_neutron_cut.dat   the lead sulphate neutron pattern of the
                               Rietveld round robin as Fox's examples hold it
                               (Debian package objcryst-fox, tutorial-pbso4/
                               neutron.dat): its first line (start, step, end,
                               title) with the end of the cut, then its first
                               six lines of counts, ten a line in six columns
  real_pbso4_neutron_cut_xyconv.xy
                               that file converted to angle and count by
                               xyconv (Debian package libxy-bin, its dbws
                               reader), as xyconv writes it: "#" lines of the
                               source, a "### block" line, the column names
  real_sic_zn_esd.xy           fityk's SiC_Zn.dat (Debian package fityk) from
                               20 to 30 degrees, each line angle, count and the
                               count's e.s.d. (its square root, two decimals)

scan_order_reference.txt records, in the columns of format_reference.txt
after a kind:
  read  the points xyconv reads in the converted file (the dat file's own
        columns refuse it as dat: its counts stand in six columns, not in
        the format's eight); the points of real_sic_zn_esd.xy as fityk's
        file gives them;
  deviation  file first-e.s.d. last-e.s.d. as written.

Run once with Debian's python:
    apt-get download fityk objcryst-fox
    dpkg-deb -x fityk_*.deb /tmp/fityk; dpkg-deb -x objcryst-fox_*.deb /tmp/fox
    gunzip -k /tmp/fox/usr/share/doc/objcryst-fox/example/tutorial-pbso4/neutron.dat.gz
    /usr/bin/python3 tests/reference/make_scan_order_layouts.py /tmp/fityk/usr/share/fityk/samples \\
        /tmp/fox/usr/share/doc/objcryst-fox/example/tutorial-pbso4
"""
import math
import pathlib
import subprocess
import sys

from make_dat_layouts import DATA, measured, write
from make_read_or_refuse_probes import row, xyconv_points

COUNT_LINES = 6


def main(samples, pbso4):
    rows = ["# kind file FRMT ... (see tests/reference/make_scan_order_layouts.py)",
            "# written by tests/reference/make_scan_order_layouts.py from Fox's PbSO4 neutron.dat",
            "# and fityk's SiC_Zn.dat"]

    lines = (pathlib.Path(pbso4) / "neutron.dat").read_text().splitlines()
    first = lines[0].split()
    start, step, title = float(first[0]), float(first[1]), " ".join(first[3:])
    count_lines = lines[1:1 + COUNT_LINES]
    counts = [int(c) for line in count_lines for c in line.split()]
    end = start + step * (len(counts) - 1)
    write("real_pbso4_neutron_cut.dat", ["%.3f %.3f %.2f %s" % (start, step, end, title)] + count_lines)

    converted = DATA / "real_pbso4_neutron_cut_xyconv.xy"
    subprocess.run(["xyconv", "-t", "dbws", str(DATA / "real_pbso4_neutron_cut.dat"), str(converted)], check=True)
    rows.append("read " + row(converted.name, 2, xyconv_points(converted.name, "text")))

    sic = [p for p in measured(pathlib.Path(samples) / "SiC_Zn.dat") if p[0] <= 30.0 + 1e-9]
    esd = ["%.2f" % math.sqrt(c) for _, c in sic]
    write("real_sic_zn_esd.xy", ["%.2f %d %s" % (a, c, e) for (a, c), e in zip(sic, esd)])
    rows.append("read " + row("real_sic_zn_esd.xy", 2, sic))
    rows.append("deviation real_sic_zn_esd.xy 9 %s %s" % (esd[0], esd[-1]))

    (DATA / "scan_order_reference.txt").write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
