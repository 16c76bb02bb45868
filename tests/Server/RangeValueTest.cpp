// Cell values through Range.Value, Formula and Text.

#include "tests/Server/ServerFixture.h"

namespace wbs::test {
namespace {

using RangeValueTest = ServerTest;

// The round trip goes through the server twice, once as a property put and once as a property get,
// and both results are checked before the value is looked at.
TEST_F(RangeValueTest, AValueWrittenReadsBackAsTheApplicationKeepsIt)
{
    const ComPtr<IDispatch> cell = Cell(1, 1);
    ASSERT_EQ(Put(cell.Get(), id::Value, Arg::I4(10)).hr, S_OK);
    const Answer value = Get(cell.Get(), id::Value);
    ASSERT_EQ(value.hr, S_OK);
    // The value went in as a VT_I4 and must come back as a VT_R8, so an answer holding the right
    // number in an integer variant still fails.
    EXPECT_EQ(value.value->vt, VT_R8);
    EXPECT_EQ(value.value->dblVal, 10.0);
}

TEST_F(RangeValueTest, AFormulaIsCalculatedAndItsDependentsFollow)
{
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(10)).hr, S_OK);
    const ComPtr<IDispatch> a2 = Cell(2, 1);
    ASSERT_EQ(Put(a2.Get(), id::Formula, Arg::Str("=A1+10")).hr, S_OK);
    const ComPtr<IDispatch> a3 = Cell(3, 1);
    // This formula goes in through Value, not Formula: a text beginning with = must be calculated
    // all the same, here 20 + 10 = 30.
    ASSERT_EQ(Put(a3.Get(), id::Value, Arg::Str("=A2+10")).hr, S_OK);
    EXPECT_EQ(Get(a2.Get(), id::Value).value->dblVal, 20.0);
    EXPECT_EQ(Get(a3.Get(), id::Value).value->dblVal, 30.0);
    // The change has to pass through A2 to reach A3 without any call to recalculate: 1 + 10 + 10 =
    // 21.
    ASSERT_EQ(Put(Cell(1, 1).Get(), id::Value, Arg::I4(1)).hr, S_OK);
    EXPECT_EQ(Get(a3.Get(), id::Value).value->dblVal, 21.0);
    EXPECT_EQ(Narrow(Get(a3.Get(), id::Formula).value->bstrVal), "=A2+10");
}

} // namespace
} // namespace wbs::test
