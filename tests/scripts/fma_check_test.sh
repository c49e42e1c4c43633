#!/usr/bin/env bash
# scripts/check-no-fma against two archives: one whose first object holds a
# fused multiply-add (a * b + c built with -mfma -ffp-contract=fast) ahead of
# an object whose disassembly is far longer than a pipe holds, and the same
# archive without it. (A search that stopped at the first match ended the
# disassembler early, and under pipefail the check read that as no match:
# the first archive passed as clean.) Skipped where the compiler cannot
# build for FMA.
#   fma_check_test.sh CHECK COMPILER
set -euo pipefail
check=$(realpath "$1")
compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'double fused(double a, double b, double c) { return a * b + c; }\n' > fused.cpp
if ! "$compiler" -O2 -mfma -ffp-contract=fast -c fused.cpp -o fused.o 2>/dev/null; then
  echo "the compiler cannot build for FMA here: skipped"
  exit 77
fi
for i in $(seq 1 1000); do
  printf 'double plain%d(double a, double b) { return a / b + %d.0; }\n' "$i" "$i"
done > plain.cpp
"$compiler" -O2 -ffp-contract=off -c plain.cpp -o plain.o
ar rcs with_fma.a fused.o plain.o
ar rcs without_fma.a plain.o
status=0
"$check" with_fma.a 2> found.txt || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'vfmadd' found.txt; then
  echo "an archive that holds vfmadd passed the check (status $status)"
  cat found.txt
  exit 1
fi
status=0
"$check" without_fma.a || status=$?
if [ "$status" -ne 0 ]; then
  echo "an archive without fused multiply-adds failed the check (status $status)"
  exit 1
fi
status=0
"$check" no_such.a 2>/dev/null || status=$?
if [ "$status" -ne 2 ]; then
  echo "a missing archive did not fail the check as one that cannot be read (status $status)"
  exit 1
fi
echo "the check finds the fused multiply-add and passes the archive without it"
