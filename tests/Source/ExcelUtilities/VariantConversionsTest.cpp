#include "Source/ExcelUtilities/VariantConversions.h"

#include "Platform/Rtl/Exception.h"
#include "Source/ExcelUtilities/RegionalSettings.h"
#include "Source/ExcelUtilities/VarToStr.h"
#include "tests/Source/ExcelUtilities/VariantTestValues.h"
#include "tests/Support/RecordingDispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillmark::testing;

namespace {

TEST(VariantConversionsTest, IntegerReadingRoundsHalfToEvenAndKeepsUnsignedBits)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        std::int32_t Expected;
    };
    const std::vector<Case> cases{
        {"empty", EmptyValue(), 0},
        {"I1", I1Value(-8), -8},
        {"I2", I2Value(-300), -300},
        {"UI2", UI2Value(65535), 65535},
        {"UI4 keeps its bits", UI4Value(0xFFFFFFFFu), -1},
        {"I8", I8Value(-2147483647LL - 1), -2147483647 - 1},
        {"R8 15.0", R8Value(15.0), 15},
        {"R8 2.5", R8Value(2.5), 2},
        {"R8 3.5", R8Value(3.5), 4},
        {"R8 -2.5", R8Value(-2.5), -2},
        {"R8 2.5000001", R8Value(2.5000001), 3},
        {"R4 0.5", R4Value(0.5f), 0},
        {"date 1.5", DateValue(1.5), 2},
        {"currency 2.5", CurrencyValue(25000), 2},
        {"currency 3.5", CurrencyValue(35000), 4},
        {"currency -2.5", CurrencyValue(-25000), -2},
        {"currency 2.5001", CurrencyValue(25001), 3},
        {"text 12", TextValue("12"), 12},
        {"text -12 with blanks", TextValue(" -12 "), -12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToInt32(c.Value), c.Expected) << c.Name;
}

TEST(VariantConversionsTest, UnsignedReadingTakesTheSignedBitsOfAColour)
{
    EXPECT_EQ(ToUInt32(R8Value(16711680.0)), 0xFF0000u);
    EXPECT_EQ(ToUInt32(I4Value(-2147483647 - 1)), 0x80000000u);
    EXPECT_EQ(ToUInt32(R8Value(4278190080.0)), 0xFF000000u);
    EXPECT_EQ(ToUInt32(OleVariant::FromUInt32(0xFFFFFFFFu)), 0xFFFFFFFFu);
}

TEST(VariantConversionsTest, BooleanReading)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        bool Expected;
    };
    const std::vector<Case> cases{
        {"empty", EmptyValue(), false},
        {"VT_BOOL -1", BoolValue(-1), true},
        {"VT_BOOL 1", BoolValue(1), true},
        {"VT_BOOL 0", BoolValue(0), false},
        {"I4 2", I4Value(2), true},
        {"I4 0", I4Value(0), false},
        {"R8 0.25", R8Value(0.25), true},
        {"currency 0", CurrencyValue(0), false},
        {"text true", TextValue("true"), true},
        {"text False", TextValue("False"), false},
        {"text 0", TextValue("0"), false},
        {"text 1.5", TextValue("1.5"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToBoolean(c.Value), c.Expected) << c.Name;
}

TEST(VariantConversionsTest, SingleReadingRoundsTheDoubleToTheNearestSingle)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        float Expected;
    };
    const std::vector<Case> cases{
        {"empty", EmptyValue(), 0.0f},
        {"R8 0.1", R8Value(0.1), 0.1f},
        {"exact single 0.1", OleVariant::FromSingle(0.1f), 0.1f},
        {"I4", I4Value(60), 60.0f},
        {"currency", CurrencyValue(125000), 12.5f},
        {"text", TextValue("12.5"), 12.5f},
        {"text with exponent", TextValue("1.5E2"), 150.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToSingle(c.Value), c.Expected) << c.Name;
}

TEST(VariantConversionsTest, FailuresRaiseTheirClassWithTheExactText)
{
    auto refusing = RecordingDispatch::Create();
    refusing->SetOffersDispatch(false);
    const std::string mismatch = "Invalid variant type cast";
    struct Case {
        const char* Name;
        std::function<void()> Convert;
        std::string ClassName;
        std::string Message;
    };
    const std::vector<Case> cases{
        {"null to integer", [] { ToInt32(NullValue()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Int64)"},
        {"null to unsigned", [] { ToUInt32(NullValue()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Int64)"},
        {"null to Boolean", [] { ToBoolean(NullValue()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Boolean)"},
        {"null to single", [] { ToSingle(NullValue()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Double)"},
        {"null to text", [] { ToByteString(NullValue()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (String)"},
        {"null to dispatch", [] { ToDispatch(NullValue()); }, "EVariantTypeCastError",
         "Could not convert variant of type (Null) into type (Dispatch)"},
        {"integer to dispatch", [] { ToDispatch(I4Value(1)); }, "EVariantTypeCastError",
         "Could not convert variant of type (Integer) into type (Dispatch)"},
        {"text to dispatch", [] { ToDispatch(TextValue("x")); }, "EVariantTypeCastError",
         "Could not convert variant of type (OleStr) into type (Dispatch)"},
        {"refused IDispatch", [&] { ToDispatch(UnknownValue(refusing.Get())); }, "EVariantTypeCastError",
         "Could not convert variant of type (Unknown) into type (Dispatch)"},
        {"text abc to integer", [] { ToInt32(TextValue("abc")); }, "EVariantError", mismatch},
        {"text 12.5 to integer", [] { ToInt32(TextValue("12.5")); }, "EVariantError", mismatch},
        {"text to Boolean", [] { ToBoolean(TextValue("maybe")); }, "EVariantError", mismatch},
        {"text to single", [] { ToSingle(TextValue("1,5x")); }, "EVariantError", mismatch},
        {"long text to single", [] { ToSingle(TextValue(std::string(256, '1'))); }, "EVariantError", mismatch},
        {"dispatch to integer", [&] { ToInt32(DispatchValue(refusing.Get())); }, "EVariantError", mismatch},
        {"error to Boolean", [] { ToBoolean(ErrorValue(DISP_E_PARAMNOTFOUND)); }, "EVariantError", mismatch},
        {"dispatch to text", [&] { ToByteString(DispatchValue(refusing.Get())); }, "EVariantError", mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Convert();
            ADD_FAILURE() << "no exception";
        } catch (const EVariantError& anError) {
            EXPECT_EQ(std::string(anError.ClassName()), c.ClassName);
            EXPECT_EQ(anError.Message(), c.Message);
            EXPECT_EQ(anError.ErrCode(), DISP_E_TYPEMISMATCH);
        }
    }
    EXPECT_EQ(refusing->RefCount(), 1u);
}

TEST(VariantConversionsTest, ValuesBeyondTheTargetRangeRaiseInsteadOfWrapping)
{
    for (const OleVariant& value : {R8Value(3e9), I8Value(1LL << 40), TextValue("99999999999"), CurrencyValue(1LL << 62)}) {
        try {
            ToInt32(value);
            ADD_FAILURE() << "no exception for kind " << value.Type();
        } catch (const EVariantError& anError) {
            EXPECT_EQ(anError.ErrCode(), DISP_E_OVERFLOW);
        }
    }
    EXPECT_THROW(ToUInt32(R8Value(5e9)), EVariantError);
    EXPECT_THROW(ToSingle(R8Value(1e300)), EVariantError);
}

TEST(VariantConversionsTest, DispatchReadingHandsOutOneReference)
{
    auto object = RecordingDispatch::Create();
    EXPECT_FALSE(ToDispatch(EmptyValue()));
    {
        const OleVariant held = DispatchValue(object.Get());
        const auto result = ToDispatch(held);
        EXPECT_EQ(result.Get(), object.Get());
        EXPECT_EQ(object->RefCount(), 3u);
    }
    {
        const OleVariant unknown = UnknownValue(object.Get());
        const auto result = ToDispatch(unknown);
        EXPECT_EQ(result.Get(), static_cast<IDispatch*>(object.Get()));
        IDispatch* raw = object.Get();
        const OleVariant byref = MakeVariant(VT_BYREF | VT_DISPATCH, [&](VARIANT& v) { v.ppdispVal = &raw; });
        EXPECT_EQ(ToDispatch(byref).Get(), object.Get());
    }
    EXPECT_EQ(object->RefCount(), 1u);
}

TEST(VariantConversionsTest, TextForm)
{
    struct Case {
        const char* Name;
        OleVariant Value;
        std::string Text;
    };
    const std::vector<Case> cases{
        {"empty", EmptyValue(), ""},
        {"null", NullValue(), ""},
        {"I1", I1Value(-5), "-5"},
        {"I4", I4Value(-2147483647 - 1), "-2147483648"},
        {"UI4", UI4Value(4294967295u), "4294967295"},
        {"I8", I8Value(-9000000000LL), "-9000000000"},
        {"UI8", UI8Value(18446744073709551615ULL), "18446744073709551615"},
        {"R8 12.5", R8Value(12.5), "12.5"},
        {"R8 20", R8Value(20.0), "20"},
        {"R8 0.1", R8Value(0.1), "0.1"},
        {"R8 1/3", R8Value(1.0 / 3.0), "0.333333333333333"},
        {"R8 large", R8Value(1e20), "1E20"},
        {"R8 small", R8Value(0.00001), "1E-5"},
        {"R8 minus zero", R8Value(-0.0), "0"},
        {"R4 minus zero", R4Value(-0.0f), "0"},
        {"R8 tiny negative keeps its sign", R8Value(-1e-300), "-1E-300"},
        {"single 0.1 shown with 15 digits", OleVariant::FromSingle(0.1f), "0.100000001490116"},
        {"currency", CurrencyValue(123456), "12.3456"},
        {"currency whole", CurrencyValue(-50000), "-5"},
        {"true", BoolValue(-1), "True"},
        {"true as 1", BoolValue(1), "True"},
        {"false", BoolValue(0), "False"},
        {"text", TextValue("Sheet1"), "Sheet1"},
        {"empty text", OleVariant::FromString(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToStr(c.Value), c.Text) << c.Name;
    EXPECT_EQ(ToByteString(TextValue("=A1+10")), "=A1+10");
}

TEST(VariantConversionsTest, TextsTravelThroughTheAnsiCodePage)
{
    if (GetACP() != CP_UTF8)
        GTEST_SKIP() << "the process code page is " << GetACP();
    const OleVariant sent = OleVariant::FromString("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(BstrText(sent.Raw()), u"caf\u00E9 \u20AC");
    EXPECT_EQ(VarToStr(sent), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(VariantConversionsTest, DatesShowTheirDayInTheShortDateFormat)
{
    EXPECT_EQ(VarToStr(DateValue(45000.75)), RegionalShortDate(2023, 3, 15));
    EXPECT_EQ(VarToStr(DateValue(2.0)), RegionalShortDate(1900, 1, 1));
    EXPECT_EQ(VarToStr(DateValue(-1.5)), RegionalShortDate(1899, 12, 29));
    EXPECT_EQ(VarToStr(DateValue(2958465.0)), RegionalShortDate(9999, 12, 31));
    EXPECT_THROW(VarToStr(DateValue(1e12)), EVariantError);
}

TEST(VariantConversionsTest, KindsWithoutTextFailButLogTextNamesThem)
{
    auto object = RecordingDispatch::Create();
    const OleVariant dispatch = DispatchValue(object.Get());
    try {
        VarToStr(dispatch);
        ADD_FAILURE() << "no exception";
    } catch (const EVariantError& anError) {
        EXPECT_EQ(anError.Message(), "Invalid variant type cast");
    }
    EXPECT_EQ(VarToLogStr(dispatch), "Dispatch");
    EXPECT_EQ(VarToLogStr(UnknownValue(object.Get())), "Unknown");
    EXPECT_EQ(VarToLogStr(ErrorValue(DISP_E_PARAMNOTFOUND)), "Error");
    EXPECT_EQ(VarToLogStr(MakeVariant(VT_ARRAY | VT_VARIANT, [](VARIANT& v) { v.parray = nullptr; })),
              "Array of Variant");
    // A real array, owned and copied with its value, is named the same way and still has no text.
    const OleVariant grid = MakeVariant(VT_ARRAY | VT_VARIANT, [](VARIANT& v) {
        SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
        v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    });
    ASSERT_NE(grid.Raw().parray, nullptr);
    const OleVariant copied = grid;
    EXPECT_NE(copied.Raw().parray, grid.Raw().parray);
    EXPECT_EQ(VarToLogStr(copied), "Array of Variant");
    EXPECT_EQ(VarToLogStr(MakeVariant(VT_ARRAY | VT_R8, [](VARIANT& v) { v.parray = SafeArrayCreateVector(VT_R8, 0, 4); })),
              "Array of Double");
    EXPECT_THROW(VarToStr(grid), EVariantError);
    EXPECT_EQ(VarToLogStr(DateValue(1e12)), "Date");
    EXPECT_EQ(VarToLogStr(I4Value(12)), "12");
}

} // namespace
