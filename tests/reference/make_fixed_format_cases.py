#!/usr/bin/python3
# Writes tests/app/base/data/fixed_format_cases.txt: what gfortran writes and
# reads for a table of column layouts. Halves are rounded away from zero (the
# RC mode), as the program's writer does. Reversion cases are left out on
# purpose: the program starts again from the layout's beginning, Fortran from
# its last group. Needs gfortran and Debian's python3.
import os
import subprocess
import tempfile

OUT = os.path.join(os.path.dirname(__file__), "..", "app", "base", "data", "fixed_format_cases.txt")

# Values: r: single-precision real, d: double-precision real, i: integer, s: text.
WRITES = [
    ("(I5)", "i:-12345"), ("(I5)", "i:12345"), ("(I3)", "i:12345"), ("(I6)", "i:-42"),
    ("(I4.3)", "i:7"), ("(I3.3)", "i:-7"), ("(I5.0)", "i:0"), ("(I1)", "i:0"),
    ("(F6.5)", "r:0.00026"), ("(F10.5)", "r:123456.7"), ("(F10.5)", "r:-12345.67"),
    ("(F8.2)", "r:-0.001"), ("(F4.2)", "r:-0.001"), ("(F6.0)", "r:-0.4"), ("(F6.0)", "r:0.4"),
    ("(F3.0)", "r:2.5"), ("(F5.2)", "r:0.125"), ("(F5.2)", "r:0.375"), ("(F4.1)", "r:-0.25"),
    ("(F12.5)", "r:3.14159265"), ("(F8.3)", "r:0.0"), ("(F5.1)", "r:99.95"),
    ("(F7.2)", "r:-999.995"), ("(F12.0)", "r:1.0e9"), ("(F12.1)", "r:12345678.0"),
    ("(F4.2)", "r:0.5"), ("(F3.2)", "r:0.5"), ("(F8.2)", "r:1.0e30"), ("(F9.4)", "d:2.00005"),
    ("(E12.4)", "r:1234.5"), ("(E12.5)", "r:-0.000123"), ("(E12.4)", "r:0.0"), ("(E8.2)", "r:1.0e-3"),
    ("(E7.2)", "r:5.0"), ("(E12.4)", "d:1.0e-120"), ("(E10.3)", "d:1.0e100"), ("(E12.5)", "r:9.999995"),
    ("(E9.4)", "r:-1.0"), ("(E10.4)", "r:-1.0"), ("(E12.5)", "r:123456789.0"), ("(E12.4)", "r:-0.95"),
    ("(E15.7)", "r:0.1"), ("(E6.2)", "r:1.0"),
    ("(G12.6)", "r:0.0"), ("(G12.6)", "r:0.1"), ("(G12.6)", "r:123456.7"), ("(G12.6)", "r:0.09999999"),
    ("(G12.6)", "r:999999.5"), ("(G12.6)", "r:1.0e10"), ("(G12.6)", "r:99999.95"), ("(G8.1)", "r:9.7"),
    ("(G12.6)", "r:-0.5"), ("(G12.6)", "r:1.0"), ("(G12.6)", "r:0.01"), ("(G12.4)", "r:1234.5"),
    ("(G10.3)", "i:5"), ("(G12.6)", "s:ab"), ("(G14.6)", "d:-3.25e-5"), ("(G12.3)", "r:99.96"),
    ("(A4)", "s:ab"), ("(A2)", "s:abcd"), ("(A)", "s:hello"),
    ("('SCAL      ',E12.5,F10.3)", "r:0.5 r:0.001"),
    ("(A4,6X,I4,5F9.5,4I3)", "s:XYZ i:2 r:0.1 r:0.2 r:0.3 r:1.0 r:0.5 i:1 i:2 i:3 i:4"),
    ("(4I4,2F12.1,F12.5,F12.1,2F12.5,F12.4)",
     "i:1 i:-2 i:3 i:6 r:1234.5 r:17.2 r:0.12345 r:-55.5 r:0.5 r:-0.25 r:2.7183"),
    ("(3(I2,1X),'x')", "i:1 i:2 i:3"), ("(2(I2,'a'),'b')", "i:1 i:2"),
    ("(3I3)", "i:1 i:2"), ("(I3,'x',I3,'y')", "i:1"), ("(2X,I3,5X)", "i:7"),
    ("('It''s',I2)", "i:3"), ("(1X,F8.3,2X,A3)", "r:-1.5 s:Fe"), ("(I3/I3)", "i:1 i:2"),
    ("(I2,/,'a',I2)", "i:5 i:6"), ("(I2//I2)", "i:5 i:6"), ("('none')", ""),
    ("(2I3,3X,'end')", "i:1 i:2"),
]

# Reads into single-precision reals (r), integers (i) or texts (s), from a
# file (gfortran ends a field at a comma only in files, not in strings).
READS = [
    ("(F9.5)", "1", "r"), ("(F9.5)", "1.5", "r"), ("(F10.0)", "  12345678", "r"),
    ("(F9.5)", "   1 5   ", "r"), ("(I5)", "  -12", "i"), ("(I5)", "     ", "i"), ("(F9.3)", "", "r"),
    ("(3F5.2)", "1,2.5,3", "r r r"), ("(2I4)", "1,2", "i i"), ("(F10.0)", "1.5E3", "r"),
    ("(F10.3)", "15E2", "r"), ("(F10.0)", "1.5D-2", "r"), ("(F10.0)", "1.5-2", "r"),
    ("(F9.0)", "-.5", "r"), ("(E12.4)", "0.1234E+04", "r"), ("(G12.6)", "  123456", "r"),
    ("(A4,6X,F10.0)", "XYZ       2.5", "s r"), ("(7F10.0)", "5.43,5.43,5.43,0,0,0", "r r r r r r r"),
    ("(4I4,7F12.0)",
     "   1  -2   3   6      1234.5        17.2     0.12345       -55.5     0.50000    -0.25000      2.7183",
     "i i i i r r r r r r r"),
    ("(A4,6X,I3,5F9.5)", "O1          2,0.5,0.25,.125,1,0.5", "s i r r r r r"),
    ("(I3,2X,I3)", "  1xx  2", "i i"), ("(F10.0)", "1.2.3", "r"), ("(I5)", "1.5", "i"),
    ("(F10.0)", "abc", "r"), ("(F10.0)", "  +7.25e+1", "r"), ("(2F6.1)", "  12    34", "r r"),
]


def fortran_string(text):
    return '"' + text.replace('"', '""') + '"'


def rc_layout(layout):
    return "(RC," + layout[1:]


def main():
    lines = ["program cases", "implicit none", "integer :: ios", "integer :: iv(12)",
             "real :: rv(12)", "character(len=40) :: sv(12)", "character(len=200) :: line"]
    for n, (layout, values) in enumerate(WRITES):
        args = []
        for token in values.split():
            kind, text = token.split(":", 1)
            args.append({"r": text, "d": text.replace("e", "d") if "e" in text else text + "d0",
                         "i": text, "s": fortran_string(text)}[kind])
        lines.append("write(*,'(A)') " + fortran_string("@W " + layout + "\t" + values))
        lines.append("write(*," + fortran_string(rc_layout(layout)) + ") " + ", ".join(args))
    for layout, text, kinds in READS:
        kinds = kinds.split()
        targets = []
        counts = {"r": 0, "i": 0, "s": 0}
        for k in kinds:
            counts[k] += 1
            targets.append("%sv(%d)" % (k, counts[k]))
        lines.append("iv = 0; rv = 0; sv = ''")
        lines.append("write(*,'(A)') " + fortran_string("@R " + layout + "\t" + text + "\t" + " ".join(kinds)))
        lines.append("open(10, status='scratch')")
        lines.append("write(10,'(A)') " + fortran_string(text))
        lines.append("rewind(10)")
        lines.append("read(10," + fortran_string(layout) +
                     ", iostat=ios) " + ", ".join(targets))
        lines.append("close(10)")
        lines.append("write(*,'(A,I0)') 'status ', merge(1, 0, ios > 0)")
        for t, k in zip(targets, kinds):
            if k == "r":
                lines.append("write(*,'(A,ES17.9E3)') 'r ', %s" % t)
            elif k == "i":
                lines.append("write(*,'(A,I0)') 'i ', %s" % t)
            else:
                lines.append("write(*,'(A,A,A)') 's [', trim(%s), ']'" % t)
    lines.append("end program cases")

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "cases.f90")
        with open(src, "w") as f:
            f.write("\n".join(lines) + "\n")
        exe = os.path.join(tmp, "cases")
        subprocess.run(["gfortran", "-ffree-line-length-none", src, "-o", exe], check=True)
        output = subprocess.run([exe], check=True, capture_output=True, text=True).stdout

    # Each case: a header line, then its output lines (writes) or its status
    # and values (reads). Written lines are kept whole, in brackets.
    with open(OUT, "w") as f:
        f.write("# W layout<TAB>values<TAB>[line][line]...   R layout<TAB>input<TAB>kinds<TAB>status<TAB>values\n")
        header, body = None, []

        def flush():
            if header is None:
                return
            if header.startswith("@W "):
                f.write("W " + header[3:] + "\t" + "".join("[" + b + "]" for b in body) + "\n")
            else:
                status = body[0].split()[1]
                values = [b[2:].strip() if b.startswith(("r ", "i ")) else b[2:] for b in body[1:]]
                f.write("R " + header[3:] + "\t" + status + "\t" + " ".join(values) + "\n")

        for line in output.split("\n")[:-1]:
            if line.startswith("@"):
                flush()
                header, body = line, []
            else:
                body.append(line)
        flush()


if __name__ == "__main__":
    main()
