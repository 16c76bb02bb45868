/*
 * Gives a test a live application driven by raw IDispatch calls. SetUp gets each object from the
 * one before it, from the application to its workbooks, a new workbook and that workbook's sheet,
 * and Cell then reaches single cells from the sheet. COM and the prefix have to be there before
 * the first object is created and must outlast the last one released, so TearDown undoes the steps
 * in reverse.
 */
#pragma once
// A registered server in a temporary prefix, COM initialised, and one application with a new
// workbook and its "Sheet1" at hand. DISPIDs are written out as clients know them.

#include "tests/Server/ServerCalls.h"
#include "tests/Support/ServerPrefix.h"

#include <gtest/gtest.h>

#include <memory>

namespace wbs::test {

namespace id {
inline constexpr DISPID Value = 6, Bold = 96, Color = 99, Italic = 101, Size = 104, Name = 110, Count = 118,
                        Width = 122, Height = 123, Interior = 129, Text = 138, Font = 146, Item = 170, Add = 181,
                        Range = 197, Select = 235, Address = 236, Cells = 238, Column = 240, Columns = 241,
                        ColumnWidth = 242, Row = 257, Rows = 258, Formula = 261, RowHeight = 272, Close = 277,
                        Save = 283, FullName = 289, Path = 291, Saved = 298, Quit = 302, Sheets = 485, Visible = 558,
                        Workbooks = 572, Open = 682, DefaultFilePath = 1038, SaveAs = 1925;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CoInitialize answers S_FALSE when the thread already has COM initialised, so asking for
        // exactly S_OK also catches an earlier test that left it so.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        mPrefix = std::make_unique<quillmark::test::ServerPrefix>();
        app = CreateApplication();
        ASSERT_TRUE(app);
        workbooks = GetObject(app.Get(), id::Workbooks);
        workbook = CallObject(workbooks.Get(), id::Add);
        sheet = SheetOf(workbook.Get());
        ASSERT_TRUE(sheet);
    }

    void TearDown() override
    {
        // The interface pointers are dropped by hand because the members would otherwise be
        // released only when the fixture is destroyed, after CoUninitialize.
        sheet = nullptr;
        workbook = nullptr;
        workbooks = nullptr;
        app = nullptr;
        mPrefix.reset();
        CoUninitialize();
    }

    static ComPtr<IDispatch> SheetOf(IDispatch* aWorkbook)
    {
        const ComPtr<IDispatch> sheets = GetObject(aWorkbook, id::Sheets);
        // A failed read of the sheets gives a null pointer, which is passed on as a null sheet for
        // SetUp's assertion to stop at, rather than being called through.
        return sheets ? GetObject(sheets.Get(), id::Item, {Arg::Str("Sheet1")}) : nullptr;
    }

    // Cells(row, column), 1-based.
    ComPtr<IDispatch> Cell(LONG aRow, LONG aColumn) const
    {
        return GetObject(sheet.Get(), id::Cells, {Arg::I4(aRow), Arg::I4(aColumn)});
    }

    const quillmark::test::ServerPrefix& Prefix() const { return *mPrefix; }

    ComPtr<IDispatch> app;
    ComPtr<IDispatch> workbooks;
    ComPtr<IDispatch> workbook;
    ComPtr<IDispatch> sheet;

private:
    std::unique_ptr<quillmark::test::ServerPrefix> mPrefix;
};

} // namespace wbs::test
