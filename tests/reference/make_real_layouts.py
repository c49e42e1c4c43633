#!/usr/bin/python3
"""Writes pattern files of measured counts in the layouts real instruments and
programs write them, and what an independent reading finds in each.

The counts are fityk's measured SiC_Zn.dat (20-100 degrees in steps of 0.02,
4001 points) and nacl01.dat (840 points from 19.9143 degrees), Debian
package fityk, /usr/share/fityk/samples/:

  real_sic_zn_slash.udf        a Philips udf file: header values ended by
                               ",/", eight counts a line each ended by a
                               comma, a "/" right after the last count
                               ("      29/"), CR LF line ends and a DOS
                               end-of-file byte (Ctrl-Z) after the last one
  real_sic_zn_comma_slash.udf  the first 3203 counts (20.00-84.04) alike,
                               the last line of three counts ended by ",/",
                               no Ctrl-Z
  real_sic_zn_background.udf   a background of the scan of the first file
                               (the lowest count within 25 points), alike
  real_sic_zn_narrow.udf       the udf header, then the counts eight a line
                               in six columns without commas
  real_sic_zn_six_columns.dat  a dat file as the Rietveld round robin's
                               PbSO4 file lays it out: start, step, end and a
                               title on line 1, ten counts a line in six
                               columns
  real_sic_zn_count_esd.gdf    a gdf file whose lines hold a count and its
                               e.s.d. in four columns each
  real_sic_zn_blank_rows.cif   a powder CIF loop of angle and count, 201
                               rows, a blank line after row 50 and a line of
                               blanks and a tab after row 120
  real_sic_zn_tab_line.uxd     a uxd file of 200 points with a line of blanks
                               and a tab after point 100
  real_nacl01_cr.xy            nacl01 as fityk has it (angle, tab, count),
                               with classic Mac line ends (CR alone)
  real_nacl01_background_points.xy
                               a background of a few angle/value points, as
                               programs keep background points: the first at
                               the pattern's first angle, then every 5
                               degrees
  real_nacl01_background_rounded.xy
                               a background at nacl01's own angles, written
                               with two decimals

real_layouts_reference.txt records, in rows of these kinds:
  read  file FRMT points first-two-theta last-two-theta first-count
        last-count count-sum peak-point peak-count
        as xyconv (Debian package libxy-bin) reads the file, or, where
        xylib has no reader of the layout, as the counts written;
  background  pattern-file background-file FRMT points first last sum
        the background values the pattern's points get, from the values
        written;
  split file FRMT line field first-column last-column text
        the first count field (ten columns of eight in dat, eight of nine
        ended early by a comma in udf, columns 1-8 in gdf) whose digits
        stand on both sides of a blank;
  elsewhere pattern-file background-file FRMT point file-angle pattern-angle
        the first background point no nearer the pattern's point than half
        the pattern's step there (the nearer neighbour).

Run once with Debian's python:
    apt-get download fityk && dpkg-deb -x fityk_*.deb /tmp/fityk
    /usr/bin/python3 tests/reference/make_real_layouts.py /tmp/fityk/usr/share/fityk/samples
"""
import pathlib
import re
import sys

from make_dat_layouts import DATA, measured
from make_read_or_refuse_probes import row, xyconv_points

CRLF, CR = "\r\n", "\r"


def write(name, lines, end="\n", tail=""):
    (DATA / name).write_bytes((end.join(lines) + end + tail).encode("ascii"))


def read_row(name, code, points):
    return "read " + row(name, code, points)


def udf_header(ident, start, end, step):
    return ["SampleIdent,%s ,/" % ident,
            "Title1,fityk sample %s ,/" % ident,
            "Title2, ,/",
            "DiffrType,PW1710,/",
            "DiffrNumber,1,/",
            "Anode,Cu,/",
            "LabdaAlpha1, 1.54060,/",
            "LabdaAlpha2, 1.54439,/",
            "RatioAlpha21, 0.50000,/",
            "DivergenceSlit, 1.00,/",
            "ReceivingSlit, 0.20,/",
            "MonochromatorUsed,YES ,/",
            "GeneratorVoltage,   40,/",
            "TubeCurrent,   30,/",
            "FileDateTime,  1-Jan-00 00:00,/",
            "DataAngleRange,%9.4f,%9.4f,/" % (start, end),
            "ScanStepSize,%9.3f,/" % step,
            "ScanType,CONTINUOUS,/",
            "ScanStepTime,    1.00,/",
            "RawScan"]


def udf_counts(counts, slash_after_comma):
    """Eight counts a line, each in eight columns ended by a comma; the last
    count ended by "/" or by ",/"."""
    lines = []
    for k in range(0, len(counts), 8):
        values = ["%8d" % c for c in counts[k:k + 8]]
        last = k + 8 >= len(counts)
        if last:
            lines.append(",".join(values) + (",/" if slash_after_comma else "/"))
        else:
            lines.append(",".join(values) + ",")
    return lines


def first_split(lines, first_line, width, per_line, comma_ends):
    """The first field, as a fixed-column read cuts it, whose digits stand on
    both sides of a blank: (line number, field, first column, last column,
    text)."""
    for number, line in enumerate(lines, start=first_line):
        q = 0
        for field in range(1, per_line + 1):
            if q >= len(line):
                break
            text = line[q:q + width]
            begin = q
            if comma_ends and "," in text:
                text = text[:text.index(",")]
                q += len(text) + 1
            else:
                q += width
            if re.search(r"[0-9].*[ \t].*[0-9]", text):
                return number, field, begin + 1, begin + len(text), text.strip(" \t")
    return None


def split_row(name, code, found):
    number, field, first, last, text = found
    return "split %s %d %d %d %d %d %s" % (name, code, number, field, first, last, text)


def main(samples):
    sic = measured(pathlib.Path(samples) / "SiC_Zn.dat")
    nacl = measured(pathlib.Path(samples) / "nacl01.dat")
    counts = [c for _, c in sic]
    rows = ["# kind file ... (see tests/reference/make_real_layouts.py)",
            "# written by tests/reference/make_real_layouts.py from fityk's SiC_Zn.dat and nacl01.dat"]

    # udf as the Philips programs write it.
    write("real_sic_zn_slash.udf", udf_header("SiC_Zn", 20.0, 100.0, 0.02) + udf_counts(counts, False),
          CRLF, "\x1a")
    rows.append(read_row("real_sic_zn_slash.udf", 3, xyconv_points("real_sic_zn_slash.udf", "philips_udf")))
    write("real_sic_zn_comma_slash.udf", udf_header("SiC_Zn", 20.0, 84.04, 0.02) + udf_counts(counts[:3203], True),
          CRLF)
    rows.append(read_row("real_sic_zn_comma_slash.udf", 3,
                         xyconv_points("real_sic_zn_comma_slash.udf", "philips_udf")))
    background = [min(counts[max(0, i - 25):i + 26]) for i in range(len(counts))]
    write("real_sic_zn_background.udf", udf_header("SiC_Zn background", 20.0, 100.0, 0.02) +
          udf_counts(background, True), CRLF, "\x1a")
    rows.append(read_row("real_sic_zn_background.udf", 3,
                         xyconv_points("real_sic_zn_background.udf", "philips_udf")))
    rows.append("background real_sic_zn_slash.udf real_sic_zn_background.udf 3 %d %.1f %.1f %.1f" % (
        len(background), background[0], background[-1], sum(background)))

    header = udf_header("SiC_Zn", 20.0, 100.0, 0.02)
    narrow = ["".join("%6d" % c for c in counts[k:k + 8]) for k in range(0, len(counts), 8)]
    write("real_sic_zn_narrow.udf", header + narrow, CRLF)
    rows.append(split_row("real_sic_zn_narrow.udf", 3, first_split(narrow, len(header) + 1, 9, 8, True)))

    # dat as the round robin's PbSO4 file: ten counts a line in six columns.
    six = ["".join("%6d" % c for c in counts[k:k + 10]) for k in range(0, len(counts), 10)]
    write("real_sic_zn_six_columns.dat", ["20.000 0.020 100.00 SiC_Zn Cu K-alpha (fityk sample)"] + six, CRLF)
    rows.append(split_row("real_sic_zn_six_columns.dat", 6, first_split(six, 2, 8, 10, True)))

    # gdf lines of a count and its e.s.d. in four columns each.
    esd = ["%4d%4d" % (c, round(c ** 0.5)) for c in counts[:200]]
    gdf = ["SiC_Zn, counts and their e.s.d.s in (2i4)"] + ["header line %d" % k for k in range(2, 10)]
    gdf += ["<endc>", "20.00", "23.98", "0.02", "skip", "skip", "skip"]
    write("real_sic_zn_count_esd.gdf", gdf + esd)
    rows.append(split_row("real_sic_zn_count_esd.gdf", 1, first_split(esd, len(gdf) + 1, 8, 1, True)))

    # A powder CIF loop with a blank line and a line of blanks and a tab among its rows.
    cif = ["data_SiC_Zn",
           "_pd_meas_2theta_range_min      %.3f" % sic[0][0],
           "_pd_meas_2theta_range_max      %.3f" % sic[200][0],
           "_pd_meas_2theta_range_inc      %.3f" % 0.02,
           "loop_", "  _pd_meas_2theta_scan", "  _pd_meas_intensity_total"]
    points = ["  %.2f %d" % p for p in sic[:201]]
    write("real_sic_zn_blank_rows.cif", cif + points[:50] + [""] + points[50:120] + ["   \t "] + points[120:])
    rows.append(read_row("real_sic_zn_blank_rows.cif", 8, xyconv_points("real_sic_zn_blank_rows.cif", "pdcif")))

    # A uxd file with a line of blanks and a tab among its points.
    uxd = ["; SiC_Zn", "_FILEVERSION=1", "_WL1=1.540600", "_DRIVE=COUPLED", "_STEPTIME=1.000000",
           "_STEPSIZE=0.020000", "_newstep= 0.020000", "_START=20.000000", "_2THETACOUNTS"]
    uxd_points = ["%10.4f %10d" % p for p in sic[:200]]
    write("real_sic_zn_tab_line.uxd", uxd + uxd_points[:100] + [" \t  "] + uxd_points[100:])

    # nacl01 with classic Mac line ends; fityk's file holds angle, tab, count.
    lines = (pathlib.Path(samples) / "nacl01.dat").read_text().splitlines()
    write("real_nacl01_cr.xy", lines, CR)
    rows.append(read_row("real_nacl01_cr.xy", 2, nacl))

    # Background files for nacl01: a few points of their own, and the
    # pattern's angles with two decimals.
    few = [nacl[0]] + [(float(a), min(c for t, c in nacl if abs(t - a) < 1.0)) for a in range(25, 55, 5)]
    write("real_nacl01_background_points.xy", ["%g %d" % p for p in few])
    angles = [a for a, _ in nacl]
    for i, (a, _) in enumerate(few):
        step = min(abs(angles[j] - angles[i]) for j in (i - 1, i + 1) if 0 <= j < len(angles))
        if not abs(a - angles[i]) < step / 2:
            rows.append("elsewhere format_nacl01.xy real_nacl01_background_points.xy 2 %d %.4f %.4f" % (
                i + 1, a, angles[i]))
            break
    smooth = [min(c for _, c in nacl[max(0, i - 10):i + 11]) for i in range(len(nacl))]
    write("real_nacl01_background_rounded.xy", ["%.2f %d" % (a, b) for a, b in zip(angles, smooth)])
    rows.append("background format_nacl01.xy real_nacl01_background_rounded.xy 2 %d %.1f %.1f %.1f" % (
        len(smooth), smooth[0], smooth[-1], sum(smooth)))

    (DATA / "real_layouts_reference.txt").write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
