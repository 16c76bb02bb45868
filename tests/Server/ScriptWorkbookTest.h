#pragma once
// The fixture of tests that drive the server by name as a script does: a prefix of their own, the
// application, a new workbook and its first sheet, and the application quit at the end.

#include "tests/Server/ServerCalls.h"
#include "tests/Support/LateBound.h"
#include "tests/Support/ServerPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace wbs::test {

class ScriptWorkbookTest : public ::testing::Test {
protected:
    using Var = quillmark::test::late::Var;

    void SetUp() override
    {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        mPrefix = std::make_unique<quillmark::test::ServerPrefix>();
        app = Var(CreateApplication().Get());
        ASSERT_TRUE(app.IsObject());
        workbook = app.Call("Workbooks").Call("Add");
        sheet = workbook.Call("Worksheets", {1});
        ASSERT_TRUE(sheet.IsObject());
    }

    void TearDown() override
    {
        sheet = Var();
        workbook = Var();
        if (app.IsObject())
            quillmark::test::late::Call(app, "Quit");
        app = Var();
        mPrefix.reset();
        CoUninitialize();
    }

    // The prefix's c:\Donnees.
    std::filesystem::path Donnees() const { return mPrefix->DonneesFolder(); }

    Var app;
    Var workbook;
    Var sheet;

private:
    std::unique_ptr<quillmark::test::ServerPrefix> mPrefix;
};

} // namespace wbs::test
