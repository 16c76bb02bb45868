/*
 * Runs pairs of variants through two tables: one of pairs that compare as equal or different, one
 * of pairs that must raise an error instead. Each pair of the first table goes through VarEquals
 * and then through operator== with the sides exchanged, so a rule that looks at one side only
 * shows up. The second table expects EVariantInvalidOpError with a message naming both kinds. A
 * mismatch is reported with its row and the loop goes on to the next one.
 */
#include "Source/ExcelUtilities/VariantEquality.h"

#include "Platform/Rtl/Exception.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillmark::test;

using quillmark::test::BstrText;
using quillmark::test::RawVariant;

namespace {

TEST(VariantEqualityTest, TheFirstRuleThatAppliesDecides)
{
    struct Case {
        const char* Name;
        OleVariant Left;
        Variant Right;
        bool Equal;
    };
    // The number rows bracket the tolerance: at 1 a gap of 1e-13 passes and 1e-11 does not, while
    // at 1e6 a gap of 1e-7 passes, so the limit grows with the magnitude. Currency gets no such
    // slack: 25001 units are 2.5001, which differs from 2.5. UI2 65535 and I2 -1 have the same 16
    // bits and must still differ.
    const std::vector<Case> cases{
        {"cell 10 read back equals expected 10", RawVariant::R8(10.0), Variant::FromInt8(10), true},
        {"cell 20 equals expected 20", RawVariant::R8(20.0), Variant::FromInt8(20), true},
        {"10.000000001 is not 10", RawVariant::R8(10.000000001), Variant::FromInt8(10), false},
        {"within the absolute tolerance", RawVariant::R8(1.0 + 1e-13), Variant::FromInt8(1), true},
        {"beyond the absolute tolerance", RawVariant::R8(1.0 + 1e-11), Variant::FromInt8(1), false},
        {"within the relative tolerance", RawVariant::R8(1e6 + 1e-7), RawVariant::I4(1000000), true},
        {"beyond the relative tolerance", RawVariant::R8(1e6 + 1e-5), RawVariant::I4(1000000), false},
        {"empty equals empty", RawVariant::Empty(), OleVariant(), true},
        {"empty is not I1 0", RawVariant::Empty(), Variant::FromInt8(0), false},
        {"empty is not null", RawVariant::Empty(), Variant::Null(), false},
        {"null equals null", RawVariant::Null(), Variant::Null(), true},
        {"null is not 0", RawVariant::Null(), RawVariant::I4(0), false},
        {"dates with tolerance", RawVariant::Date(45000.0), RawVariant::R8(45000.0 + 1e-9), true},
        {"dates apart", RawVariant::Date(45000.0), RawVariant::Date(45000.001), false},
        {"currency exactly", RawVariant::Currency(25000), RawVariant::R8(2.5), true},
        {"currency differs in the last unit", RawVariant::Currency(25001), RawVariant::R8(2.5), false},
        {"integer and its text", RawVariant::I4(12), RawVariant::Text("12"), true},
        {"integer and another text", RawVariant::Text("12.5"), RawVariant::I4(12), false},
        {"small integers exactly", RawVariant::I4(7), Variant::FromInt8(7), true},
        {"UI2 and I2", RawVariant::UI2(65535), RawVariant::I2(-1), false},
        {"UI4 and I8 as 64-bit", RawVariant::UI4(0xFFFFFFFFu), RawVariant::I8(4294967295LL), true},
        {"UI4 is not its signed bits", RawVariant::UI4(0xFFFFFFFFu), RawVariant::I4(-1), false},
        {"single and double", RawVariant::R4(0.5f), RawVariant::R8(0.5), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarEquals(c.Left, c.Right), c.Equal) << c.Name;
        EXPECT_EQ(c.Right == c.Left, c.Equal) << c.Name << " (swapped)";
    }
}

TEST(VariantEqualityTest, KindsWithoutAValueRaiseInvalidOperationEvenAgainstEmpty)
{
    auto object = RecordingDispatch::Create();
    struct Case {
        OleVariant Left;
        OleVariant Right;
        std::string Message;
    };
    // The message keeps the operands in call order. The first two rows pair a refused kind with
    // Empty and Null, so the kinds must be checked before the rules for those two can answer.
    const std::vector<Case> cases{
        {RawVariant::Dispatch(object.Get()), RawVariant::Empty(), "Invalid variant operation Dispatch = Empty"},
        {RawVariant::Null(), RawVariant::Error(DISP_E_PARAMNOTFOUND), "Invalid variant operation Null = Error"},
        {RawVariant::I4(1), RawVariant::Unknown(object.Get()), "Invalid variant operation Integer = Unknown"},
        {RawVariant::Built(VT_DECIMAL, [](VARIANT&) {}), RawVariant::R8(1),
         "Invalid variant operation Decimal = Double"},
    };
    for (const Case& c : cases) {
        try {
            (void)VarEquals(c.Left, c.Right);
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const EVariantInvalidOpError& anError) {
            // Another exception class is not caught here and would end the test as a failure.
            EXPECT_EQ(anError.Message(), c.Message);
        }
    }
}

} // namespace
