# Read by ctest after the tests of engine_tests are discovered: the classes of
# the axial table (axial_table_test.cpp) run first, side by side, then the
# test that gathers the whole table from their pieces. Keep the ranges those
# of the table: 4 set-ups, 6 truths.
# ctest names a test of a parameter with its value after it; a name that
# matches no test is passed over without a word.
foreach(setUp RANGE 3)
  foreach(truth RANGE 5)
    math(EXPR class "${setUp} * 6 + ${truth}")
    set_tests_properties(
      "AxialTable/AxialTableClass.RightRunsKeepTheirFloor/setUp${setUp}_truth${truth}  # GetParam() = ${class}"
      PROPERTIES FIXTURES_SETUP axial_table)
  endforeach()
endforeach()
set_tests_properties(AxialTable.RatiosEndAtTheFitOfTheTruth PROPERTIES FIXTURES_REQUIRED axial_table)
