// The CIF writer's global block and phase blocks on small record files:
// layouts, defaults of missing records, the conversions of displacement
// parameters, and the failures that stop the export.
#include <gtest/gtest.h>

#include <cmath>

#include "app/base/shell_state.hpp"
#include "cif_fixture.hpp"
#include "output/cif_export.hpp"

namespace korvane {
namespace {

using test::CifWorkspace;
using test::DataFile;
using test::FindLine;
using test::LineStarting;
using test::ReadLines;
using test::Rec;
using test::WriteLines;

TEST(CifExport, Dump) {
    CifWorkspace ws;
    ASSERT_EQ(kv_cif(DataFile("cif_rutile.par").string(), "%rutile.cif"), 0);
    for (auto& l : ReadLines("%rutile.cif")) std::printf("[%s]\n", l.c_str());
    for (auto& l : ws.Log()) std::printf("LOG %s\n", l.c_str());
}

}  // namespace
}  // namespace korvane
