// Formulas between the A1 style the cells keep and the R1C1 style FormulaR1C1 reads and writes.

#include "Server/Model/ReferenceStyle.h"

#include <gtest/gtest.h>

namespace wbs::test {
namespace {

// Rows and columns count from 0 here, so {2, 2} is the third row and third column.
constexpr CellAddress kC3{2, 2}; // the formula's own cell

TEST(ReferenceStyleTest, ReferencesTurnIntoOffsetsFromTheFormulasCellAndBack)
{
    // Offsets count from C3: B2 is one up and one left, R[-1]C[-1]. A whole column reads C1, which
    // is not the cell C1. Quoted texts and function names such as LOG10 must pass unchanged.
    const struct {
        const char* a1;
        const char* r1c1;
    } pairs[] = {
        {"=C3", "=RC"},
        {"=B2+D4", "=R[-1]C[-1]+R[1]C[1]"},
        {"=$A$1*2", "=R1C1*2"},
        {"=$A3+A$1", "=RC1+R1C[-2]"},
        {"=SUM(A1:C2)", "=SUM(R[-2]C[-2]:R[-1]C)"},
        {"=SUM(B:B)", "=SUM(C[-1]:C[-1])"},
        {"=SUM($A:$C)", "=SUM(C1:C3)"},
        {"=SUM(3:5)", "=SUM(R:R[2])"},
        {"=Sheet2!A1+'My Sheet'!$B$2", "=Sheet2!R[-2]C[-2]+'My Sheet'!R2C2"},
        {"=\"A1\"&C3", "=\"A1\"&RC"},
        {"=LOG10(C3)+ROUND(C3,0)", "=LOG10(RC)+ROUND(RC,0)"},
        {"=TRUE", "=TRUE"},
        {"=1.5E+3*C3", "=1.5E+3*RC"},
    };
    for (const auto& pair : pairs) {
        // Every pair must convert exactly both ways.
        EXPECT_EQ(R1C1FromA1(pair.a1, kC3), pair.r1c1) << pair.a1;
        EXPECT_EQ(A1FromR1C1(pair.r1c1, kC3), pair.a1) << pair.r1c1;
    }
}

TEST(ReferenceStyleTest, WhatIsNoReferenceStaysAndWhatLeavesTheSheetIsRefErr)
{
    // Five rows above row 3, or column 3 + 300 = 303 of 256, lies off the sheet and gives #REF!.
    // Rows count from 1, so R0C1 is no reference and stays.
    const struct {
        const char* r1c1;
        const char* a1;
    } cases[] = {
        {"=rc[1]", "=D3"},
        {"=R[+1]C", "=C4"},
        {"=R2", "=$2:$2"},
        {"=C2", "=$B:$B"},
        {"=R[-5]C", "=#REF!"},
        {"=RC[300]", "=#REF!"},
        {"=R0C1", "=R0C1"},
        {"=Rate*2", "=Rate*2"},
        {"=COUNT(R1C1:R2C2)", "=COUNT($A$1:$B$2)"},
        {"plain text R1C1", "plain text R1C1"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(A1FromR1C1(entry.r1c1, kC3), entry.a1) << entry.r1c1;
    EXPECT_EQ(R1C1FromA1("12", kC3), "12") << "a constant is no formula";
}

} // namespace
} // namespace wbs::test
