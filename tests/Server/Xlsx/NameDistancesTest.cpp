// A defined name's relative references between this grid and the .xlsx one: one row up from A1 is
// A65536 here and A1048576 there; absolute parts, texts, quoted sheet names, names and function
// calls that look like cells are left alone.

#include "Server/Xlsx/NameDistances.h"

#include <gtest/gtest.h>

#include <vector>

namespace wbs::xlsx {
namespace {

struct DistanceRow {
    const char* name;
    const char* here;  // in this grid
    const char* xlsx;  // in the .xlsx grid
};

TEST(NameDistancesTest, RelativePartsCountRoundTheirGridBothWays)
{
    const std::vector<DistanceRow> rows = {
        {"one row up", "=Sheet1!A65536", "=Sheet1!A1048576"},
        {"one row up, one column left", "=Sheet1!IV65536", "=Sheet1!XFD1048576"},
        {"downwards and right stay", "=Sheet1!C5", "=Sheet1!C5"},
        {"absolute parts stay", "=Sheet1!$A$65536+Sheet1!$IV9", "=Sheet1!$A$65536+Sheet1!$IV9"},
        {"a mixed corner", "=Sheet1!$B65535", "=Sheet1!$B1048575"},
        {"an area above", "=SUM(Sheet1!A65534:A65536)", "=SUM(Sheet1!A1048574:A1048576)"},
        {"a quoted sheet and a text", "='My A1'!IV1&\"IV65536\"", "='My A1'!XFD1&\"IV65536\""},
        {"a doubled quote inside", "='It''s'!A65536", "='It''s'!A1048576"},
        {"a function and a name that read like cells", "=LOG10(TAX1)+Rate2", "=LOG10(TAX1)+Rate2"},
    };
    for (const DistanceRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WidenNameDistances(row.here), row.xlsx);
        EXPECT_EQ(NarrowNameDistances(row.xlsx), row.here);
    }
}

TEST(NameDistancesTest, WhatNeitherGridHoldsIsLeftForTheParserToRefuse)
{
    // Row 500,000 of an .xlsx file is neither near its top nor near its bottom: left as written,
    // the name then does not parse here (a formula using it gives #NAME?).
    EXPECT_EQ(NarrowNameDistances("=Sheet1!A500000"), "=Sheet1!A500000");
    EXPECT_EQ(NarrowNameDistances("=Sheet1!$A$1048576"), "=Sheet1!$A$1048576");
}

} // namespace
} // namespace wbs::xlsx
