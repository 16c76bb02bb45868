#include "Source/ExcelUtilities/VariantEquality.h"

#include "Platform/Rtl/Exception.h"
#include "tests/Source/ExcelUtilities/VariantTestValues.h"
#include "tests/Support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillmark::testing;

namespace {

TEST(VariantEqualityTest, TheFirstRuleThatAppliesDecides)
{
    struct Case {
        const char* Name;
        OleVariant Left;
        Variant Right;
        bool Equal;
    };
    const std::vector<Case> cases{
        {"cell 10 read back equals expected 10", R8Value(10.0), Variant::FromInt8(10), true},
        {"cell 20 equals expected 20", R8Value(20.0), Variant::FromInt8(20), true},
        {"10.000000001 is not 10", R8Value(10.000000001), Variant::FromInt8(10), false},
        {"within the absolute tolerance", R8Value(1.0 + 1e-13), Variant::FromInt8(1), true},
        {"beyond the absolute tolerance", R8Value(1.0 + 1e-11), Variant::FromInt8(1), false},
        {"within the relative tolerance", R8Value(1e6 + 1e-7), I4Value(1000000), true},
        {"beyond the relative tolerance", R8Value(1e6 + 1e-5), I4Value(1000000), false},
        {"empty equals empty", EmptyValue(), OleVariant(), true},
        {"empty is not I1 0", EmptyValue(), Variant::FromInt8(0), false},
        {"empty is not null", EmptyValue(), Variant::Null(), false},
        {"null equals null", NullValue(), Variant::Null(), true},
        {"null is not 0", NullValue(), I4Value(0), false},
        {"dates with tolerance", DateValue(45000.0), R8Value(45000.0 + 1e-9), true},
        {"dates apart", DateValue(45000.0), DateValue(45000.001), false},
        {"currency exactly", CurrencyValue(25000), R8Value(2.5), true},
        {"currency differs in the last unit", CurrencyValue(25001), R8Value(2.5), false},
        {"integer and its text", I4Value(12), TextValue("12"), true},
        {"integer and another text", TextValue("12.5"), I4Value(12), false},
        {"small integers exactly", I4Value(7), Variant::FromInt8(7), true},
        {"UI2 and I2", UI2Value(65535), I2Value(-1), false},
        {"UI4 and I8 as 64-bit", UI4Value(0xFFFFFFFFu), I8Value(4294967295LL), true},
        {"UI4 is not its signed bits", UI4Value(0xFFFFFFFFu), I4Value(-1), false},
        {"single and double", R4Value(0.5f), R8Value(0.5), true},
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
    const std::vector<Case> cases{
        {DispatchValue(object.Get()), EmptyValue(), "Invalid variant operation Dispatch = Empty"},
        {NullValue(), ErrorValue(DISP_E_PARAMNOTFOUND), "Invalid variant operation Null = Error"},
        {I4Value(1), UnknownValue(object.Get()), "Invalid variant operation Integer = Unknown"},
        {MakeVariant(VT_DECIMAL, [](VARIANT&) {}), R8Value(1), "Invalid variant operation Decimal = Double"},
    };
    for (const Case& c : cases) {
        try {
            (void)VarEquals(c.Left, c.Right);
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const EVariantInvalidOpError& anError) {
            EXPECT_EQ(anError.Message(), c.Message);
        }
    }
}

} // namespace
