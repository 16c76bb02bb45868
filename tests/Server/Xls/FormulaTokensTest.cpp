// Token arrays as other programs write them, decoded to formula text; and the encoder's choice of
// token classes, which decides whether Excel sees a whole range or one cell of it.

#include "Server/Xls/FormulaTokens.h"

#include <gtest/gtest.h>

namespace wbs::xls {
namespace {

std::string Bytes(std::initializer_list<int> aBytes) {
    std::string out;
    for (const int b : aBytes) out.push_back(static_cast<char>(b));
    return out;
}

TEST(FormulaTokens, TokensFromOtherWritersDecodeToExcelText) {
    DecodeContext context;
    context.baseRow = 4;    // E5 below: the cell a shared formula is decoded for
    context.baseColumn = 4;
    context.sheetOf = [](std::uint16_t aIndex) -> std::optional<std::string> {
        if (aIndex == 0) return "Other";
        return std::nullopt;
    };
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        // 1+2*3 and (1+2)*3 without parenthesis tokens: the order alone decides.
        {Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x05, 0x03}), "=1+2*3"},
        {Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x1E, 3, 0, 0x05}), "=(1+2)*3"},
        {Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x1E, 3, 0, 0x04, 0x04}), "=1-(2-3)"},
        // The same with the parenthesis token: no doubled parentheses.
        {Bytes({0x1E, 1, 0, 0x1E, 2, 0, 0x03, 0x15, 0x1E, 3, 0, 0x05}), "=(1+2)*3"},
        // -(2^2) against (-2)^2.
        {Bytes({0x1E, 2, 0, 0x1E, 2, 0, 0x07, 0x13}), "=-(2^2)"},
        {Bytes({0x1E, 2, 0, 0x13, 0x1E, 2, 0, 0x07}), "=-2^2"},
        // SUM of one range as the attribute token Excel writes, with a space attribute before it.
        {Bytes({0x19, 0x40, 0, 1, 0x25, 0, 0, 4, 0, 0, 0xC0, 1, 0xC0, 0x19, 0x10, 0, 0}), "=SUM(A1:B5)"},
        // Relative offsets of a shared formula: row -1, column -4 from E5; absolute parts as they stand.
        {Bytes({0x4C, 0xFF, 0xFF, 0xFC, 0xC0, 0x1E, 2, 0, 0x05}), "=A4*2"},
        {Bytes({0x2D, 0, 0, 2, 0, 0x00, 0x80, 0x01, 0x80}), "=$A5:$B7"},
        // Whole columns and rows, 3-D references, errors in place of deleted references.
        {Bytes({0x25, 0, 0, 0xFF, 0xFF, 0, 0x40, 2, 0x40}), "=A:C"},
        {Bytes({0x25, 1, 0, 2, 0, 0, 0x80, 0xFF, 0x80}), "=2:3"},
        {Bytes({0x3A, 0, 0, 1, 0, 2, 0x00}), "=Other!$C$2"},
        {Bytes({0x2A, 0, 0, 0, 0}), "=#REF!"},
        // A volatile mark, IF's jump attributes and CHOOSE's jump table leave the text alone.
        {Bytes({0x19, 0x01, 0, 0, 0x41, 74, 0}), "=NOW()"},
        {Bytes({0x1D, 1, 0x19, 0x02, 5, 0, 0x1E, 1, 0, 0x19, 0x08, 3, 0, 0x1E, 2, 0, 0x19, 0x08, 3, 0, 0x42, 3, 1, 0}), "=IF(TRUE,1,2)"},
        {Bytes({0x1E, 1, 0, 0x19, 0x04, 1, 0, 4, 0, 8, 0, 0x1E, 7, 0, 0x1E, 8, 0, 0x42, 3, 100, 0}), "=CHOOSE(1,7,8)"},
        {Bytes({0x17, 3, 1, 'a', 0, 0xE9, 0, '"', 0}), "=\"a\xC3\xA9\"\"\""},
        // What this layer does not decode: the cell keeps its value, without a formula.
        {Bytes({0x23, 1, 0, 0, 0}), std::nullopt},                        // a defined name
        {Bytes({0x3A, 5, 0, 1, 0, 2, 0}), std::nullopt},                  // a sheet outside the table
        {Bytes({0x42, 1, 0xFF, 0x00, 0x1E, 1, 0}), std::nullopt},         // a function number not known
        {Bytes({0x1E, 1, 0, 0x03}), std::nullopt},                        // an operator short of operands
        {Bytes({0x1F, 0, 0, 0}), std::nullopt},                           // a number cut short
        {Bytes({0x1E, 1, 0, 0x1E, 2, 0}), std::nullopt},                  // two values left over
        {"", std::nullopt},
    };
    for (const auto& [tokens, text] : cases) EXPECT_EQ(DecodeFormula(tokens, context), text) << (text ? *text : "(none)");
}

TEST(FormulaTokens, RangesPassedToReferenceArgumentsKeepTheReferenceClass) {
    // SUM takes references (class 0x20: ptgArea 0x25); ABS takes a value (0x40: ptgRefV 0x44).
    EXPECT_EQ(EncodeFormula("=SUM(A1:B2)", {}), Bytes({0x25, 0, 0, 1, 0, 0, 0xC0, 1, 0xC0, 0x42, 1, 4, 0}));
    EXPECT_EQ(EncodeFormula("=ABS($A$1)", {}), Bytes({0x44, 0, 0, 0, 0x00, 0x41, 24, 0}));
    EXPECT_EQ(EncodeFormula("=A1+10", {}), Bytes({0x44, 0, 0, 0, 0xC0, 0x1E, 10, 0, 0x03}));
    // A volatile function marks the formula so that Excel recalculates it on every change.
    EXPECT_EQ(EncodeFormula("=RAND()", {}), Bytes({0x19, 0x01, 0, 0, 0x41, 63, 0}));
}

} // namespace
} // namespace wbs::xls
