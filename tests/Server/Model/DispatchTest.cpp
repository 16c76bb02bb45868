// Invoke and GetIDsOfNames as a late-bound client meets them: names, argument binding and
// coercion, and the DISP_E_* answers.

#include "tests/Server/ServerFixture.h"

namespace wbs::test {
namespace {

using DispatchTest = ServerTest;

// Looks up a single name. The id starts as 12345, so when a caller sees DISPID_UNKNOWN after a
// failure, the server must have written it. The cast is needed because GetIDsOfNames takes
// pointers to non-const text, and anAnswer may be left out when only the id matters.
DISPID IdOf(IDispatch* anObject, const OLECHAR* aName, HRESULT* anAnswer = nullptr)
{
    LPOLESTR name = const_cast<LPOLESTR>(aName);
    DISPID found = 12345;
    const HRESULT answer = anObject->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &found);
    if (anAnswer != nullptr)
        *anAnswer = answer;
    return found;
}

TEST_F(DispatchTest, NamesGiveTheApplicationsDispidsWithoutRegardToCase)
{
    const ComPtr<IDispatch> cell = Cell(1, 1);
    const ComPtr<IDispatch> font = GetObject(cell.Get(), id::Font);
    const ComPtr<IDispatch> sheets = GetObject(workbook.Get(), id::Sheets);
    // The numbers are written out and not taken from the id constants, so a wrong constant cannot
    // confirm itself. Clients may keep such numbers and call Invoke without asking again, so they
    // must not change. A name shared by several objects has one number: Name is 110, Count 118 and
    // Item 170 wherever they appear here.
    const struct {
        IDispatch* object;
        const OLECHAR* name;
        DISPID expected;
    } names[] = {
        {app.Get(), OLESTR("Visible"), 558},
        {app.Get(), OLESTR("quit"), 302},
        {app.Get(), OLESTR("WORKBOOKS"), 572},
        {app.Get(), OLESTR("Name"), 110},
        {app.Get(), OLESTR("DefaultFilePath"), 1038},
        {workbooks.Get(), OLESTR("Add"), 181},
        {workbooks.Get(), OLESTR("Count"), 118},
        {workbooks.Get(), OLESTR("Item"), 170},
        {workbook.Get(), OLESTR("Save"), 283},
        {workbook.Get(), OLESTR("SaveAs"), 1925},
        {workbook.Get(), OLESTR("Sheets"), 485},
        {workbook.Get(), OLESTR("Name"), 110},
        {workbook.Get(), OLESTR("FullName"), 289},
        {workbook.Get(), OLESTR("Path"), 291},
        {workbook.Get(), OLESTR("Saved"), 298},
        {workbook.Get(), OLESTR("Close"), 277},
        {sheets.Get(), OLESTR("item"), 170},
        {sheets.Get(), OLESTR("Count"), 118},
        {sheet.Get(), OLESTR("Cells"), 238},
        {sheet.Get(), OLESTR("Rows"), 258},
        {sheet.Get(), OLESTR("Name"), 110},
        {sheet.Get(), OLESTR("range"), 197},
        {cell.Get(), OLESTR("Value"), 6},
        {cell.Get(), OLESTR("Formula"), 261},
        {cell.Get(), OLESTR("Text"), 138},
        {cell.Get(), OLESTR("Column"), 240},
        {cell.Get(), OLESTR("Row"), 257},
        {cell.Get(), OLESTR("Count"), 118},
        {cell.Get(), OLESTR("Height"), 123},
        {cell.Get(), OLESTR("Width"), 122},
        {cell.Get(), OLESTR("columnwidth"), 242},
        {cell.Get(), OLESTR("RowHeight"), 272},
        {cell.Get(), OLESTR("Font"), 146},
        {cell.Get(), OLESTR("Interior"), 129},
        {font.Get(), OLESTR("Bold"), 96},
        {font.Get(), OLESTR("Color"), 99},
        {font.Get(), OLESTR("Size"), 104},
    };
    for (const auto& entry : names) {
        HRESULT answer = E_FAIL;
        EXPECT_EQ(IdOf(entry.object, entry.name, &answer), entry.expected);
        EXPECT_EQ(answer, S_OK);
    }
}

TEST_F(DispatchTest, UnknownNamesAndParameterNamesAreRefused)
{
    HRESULT answer = S_OK;
    // "Vis" is the start of a member's name and "Visibles" goes one letter beyond it: only the
    // whole name matches.
    EXPECT_EQ(IdOf(app.Get(), OLESTR("Vis"), &answer), DISPID_UNKNOWN);
    EXPECT_EQ(answer, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(IdOf(app.Get(), OLESTR("Visibles"), &answer), DISPID_UNKNOWN);
    EXPECT_EQ(answer, DISP_E_UNKNOWNNAME);

    // Parameter names give their positions; one the member does not have is unknown.
    LPOLESTR names[] = {const_cast<LPOLESTR>(OLESTR("SaveAs")), const_cast<LPOLESTR>(OLESTR("fileformat")),
                        const_cast<LPOLESTR>(OLESTR("Filename")), const_cast<LPOLESTR>(OLESTR("SaveChanges"))};
    DISPID ids[4] = {0, 0, 0, 0};
    // The first name is the member and the others are its parameters, so they get positions and
    // not member ids. Filename is 0 and FileFormat is 1, whatever order they are asked in.
    EXPECT_EQ(workbook->GetIDsOfNames(IID_NULL, names, 3, LOCALE_SYSTEM_DEFAULT, ids), S_OK);
    EXPECT_EQ(ids[0], 1925);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    // One unknown name makes the whole call fail, but the ids array is still filled: known names
    // keep their answers, and the unknown one gets DISPID_UNKNOWN in place of its initial 0.
    EXPECT_EQ(workbook->GetIDsOfNames(IID_NULL, names, 4, LOCALE_SYSTEM_DEFAULT, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[2], 0);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);
}

TEST_F(DispatchTest, ArgumentsArriveInReverseOrderAndAreCoerced)
{
    // Row 3, column 2, as a script would write it. If the reversal of the arguments were missed,
    // the cell would be C2, with row 2 and column 3.
    ComPtr<IDispatch> b3 = GetObject(sheet.Get(), id::Cells, {Arg::I4(3), Arg::I4(2)});
    EXPECT_EQ(LongOf(Get(b3.Get(), id::Row)), 3);
    EXPECT_EQ(LongOf(Get(b3.Get(), id::Column)), 2);

    // A double, a numeric text and a reference where integers are expected.
    LONG row = 3;
    // The variant only points at row, so row has to stay alive until the call has returned.
    Arg reference = Arg::Of(VT_I4 | VT_BYREF);
    reference.Get().plVal = &row;
    b3 = GetObject(sheet.Get(), id::Cells, {reference, Arg::Str("2")});
    EXPECT_EQ(Narrow(Get(b3.Get(), id::Address).value->bstrVal), "$B$3");
    b3 = GetObject(sheet.Get(), id::Cells, {Arg::R8(3.0), Arg::R8(2.0)});
    EXPECT_EQ(Narrow(Get(b3.Get(), id::Address).value->bstrVal), "$B$3");

    // An integer or a text where a double is expected, a reference to a VARIANT for the new value.
    ASSERT_EQ(Put(b3.Get(), id::ColumnWidth, Arg::Str("20")).hr, S_OK);
    EXPECT_EQ(Get(b3.Get(), id::ColumnWidth).value->dblVal, 20.0);
    Arg referenced = Arg::I4(42);
    Arg variantReference = Arg::Of(VT_VARIANT | VT_BYREF);
    variantReference.Get().pvarVal = &referenced.Get();
    // The server has to follow the pointer to the inner variant and then its integer. The cell
    // keeps the number as a double, and that conversion must not happen in the caller's variant,
    // which the last check looks at.
    ASSERT_EQ(Put(b3.Get(), id::Value, variantReference).hr, S_OK);
    EXPECT_EQ(Get(b3.Get(), id::Value).value->dblVal, 42.0);
    EXPECT_EQ(referenced.Get().lVal, 42) << "the caller's value is left alone";
}

TEST_F(DispatchTest, MisfitCallsGetTheHresultARealServerGives)
{
    const ComPtr<IDispatch> cell = Cell(1, 1);
    const ComPtr<IDispatch> font = GetObject(cell.Get(), id::Font);
    const ComPtr<IDispatch> sheets = GetObject(workbook.Get(), id::Sheets);
    // The calls are made while this table is built, and the loop below only compares the answers.
    // Building an entry must therefore not disturb the ones after it, which holds because all the
    // calls are refused.
    const struct {
        const char* what;
        Answer answer;
        HRESULT expected;
        // Counts as the arguments lie in DISPPARAMS, last one first: in Cells(row, column) the
        // column is 0 and the row is 1, and the new value of a property is 0. 0xFFFFFFFF is
        // expected where the answer does not point at one argument.
        UINT argErr;
    } cases[] = {
        {"unknown DISPID", Get(cell.Get(), 9999), DISP_E_MEMBERNOTFOUND, 0xFFFFFFFFu},
        {"write of a read-only property", Put(cell.Get(), id::Text, Arg::Str("x")), DISP_E_MEMBERNOTFOUND, 0xFFFFFFFFu},
        {"property read of a method", Get(workbook.Get(), id::Save), DISP_E_MEMBERNOTFOUND, 0xFFFFFFFFu},
        {"too many arguments", Get(cell.Get(), id::Row, {Arg::I4(1)}), DISP_E_BADPARAMCOUNT, 0xFFFFFFFFu},
        {"required argument missing", Get(sheets.Get(), id::Item), DISP_E_PARAMNOTOPTIONAL, 0xFFFFFFFFu},
        {"required argument left out", Get(sheets.Get(), id::Item, {Arg::Missing()}), DISP_E_PARAMNOTOPTIONAL,
         0xFFFFFFFFu},
        {"SaveAs without a file name", Call(workbook.Get(), id::SaveAs), DISP_E_PARAMNOTOPTIONAL, 0xFFFFFFFFu},
        {"text for the column", Get(sheet.Get(), id::Cells, {Arg::I4(1), Arg::Str("?")}), DISP_E_TYPEMISMATCH, 0},
        {"text for the row", Get(sheet.Get(), id::Cells, {Arg::Str("x"), Arg::I4(1)}), DISP_E_TYPEMISMATCH, 1},
        {"text for a width", Put(cell.Get(), id::ColumnWidth, Arg::Str("wide")), DISP_E_TYPEMISMATCH, 0},
        {"object without a value for a value", Put(cell.Get(), id::Value, Arg::Object(font.Get())), DISP_E_TYPEMISMATCH,
         0},
        {"unknown sheet name", Get(sheets.Get(), id::Item, {Arg::Str("Sheet9")}), DISP_E_BADINDEX, 0xFFFFFFFFu},
        {"sheet position past the end", Get(sheets.Get(), id::Item, {Arg::I4(2)}), DISP_E_BADINDEX, 0xFFFFFFFFu},
        {"workbook position zero", Get(workbooks.Get(), id::Item, {Arg::I4(0)}), DISP_E_BADINDEX, 0xFFFFFFFFu},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.answer.hr, entry.expected) << entry.what;
        EXPECT_EQ(entry.answer.argErr, entry.argErr) << entry.what;
    }
}

TEST_F(DispatchTest, APropertyWriteNeedsTheNamedPutArgumentAndTheNullInterface)
{
    const ComPtr<IDispatch> cell = Cell(1, 1);
    Arg value = Arg::I4(1);
    // One argument and no named ones. A property write has to mark the new value with
    // DISPID_PROPERTYPUT, so this is refused although the value itself would fit.
    DISPPARAMS unnamed{&value.Get(), nullptr, 1, 0};
    EXPECT_EQ(
        cell->Invoke(6, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
        DISP_E_PARAMNOTFOUND);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value.Get(), &named, 1, 1};
    // The interface parameter of Invoke is reserved and must be IID_NULL. The arguments are the
    // valid ones used in the next call, so only this parameter can cause the refusal.
    EXPECT_EQ(
        cell->Invoke(6, IID_IDispatch, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
    // No result, exception or argument-error pointer: the call still works.
    EXPECT_EQ(
        cell->Invoke(6, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(Get(cell.Get(), id::Value).value->dblVal, 1.0);
    // The folder does not exist, so SaveAs fails inside the member. With no EXCEPINFO to fill, the
    // server must still return the error and not write through the null pointer.
    Arg missingFolder = Arg::Str("c:\\Missing\\book.xls");
    DISPPARAMS fileName{&missingFolder.Get(), nullptr, 1, 0};
    EXPECT_EQ(workbook->Invoke(id::SaveAs, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &fileName, nullptr,
                               nullptr, nullptr),
              DISP_E_EXCEPTION)
        << "a refusal without an EXCEPINFO record";
}

TEST_F(DispatchTest, ARefusalFillsTheExceptionInfoAsTheApplicationDoes)
{
    // 300 is a proper double, so binding the argument succeeds and the member itself refuses the
    // value. That gives DISP_E_EXCEPTION with a description, where the text "wide" in the test
    // above gave DISP_E_TYPEMISMATCH.
    const Answer refused = Put(Cell(1, 2).Get(), id::ColumnWidth, Arg::R8(300));
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.scode, static_cast<SCODE>(0x800A03ECu));
    EXPECT_EQ(refused.description, "Unable to set the ColumnWidth property of the Range class");
    EXPECT_EQ(refused.source, "Quillmark Workbook Server");
    // Rows count from 1, so 0 is refused by the member too. The description names the kind of
    // access, the member and the class: "get" and Worksheet here, "set" and Range above.
    const Answer badCell = Get(sheet.Get(), id::Cells, {Arg::I4(0), Arg::I4(1)});
    EXPECT_EQ(badCell.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(badCell.description, "Unable to get the Cells property of the Worksheet class");
}

TEST_F(DispatchTest, ObjectsAnswerOnlyTheirOwnInterfaces)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(app->QueryInterface(IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf()), S_OK);
    ComPtr<IClassFactory> factory;
    // IClassFactory belongs to the class object that creates applications, not to the application
    // itself.
    EXPECT_EQ(app->QueryInterface(IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()), E_NOINTERFACE);
    EXPECT_FALSE(factory);
    // Starts at 7 so that the 0 must come from the server. Zero says that there is no type
    // information, which leaves a client with GetIDsOfNames to find the members.
    UINT count = 7;
    EXPECT_EQ(app->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

} // namespace
} // namespace wbs::test
