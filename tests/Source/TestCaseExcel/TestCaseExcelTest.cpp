// TTestCaseExcel run in this process against the substitute server registered in a temporary
// prefix: the five tests, the file they create and reuse, SetUp failures, and that no server
// object outlives a run, whatever happened (the module's DllCanUnloadNow).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Ole/Ole.h"
#include "Platform/TestFramework/TestFramework.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "Source/TestCaseExcel/TestCaseExcel.h"
#include "tests/Support/LoadedModule.h"
#include "tests/Support/ServerPrefix.h"

namespace {
using TModuleEntry = HRESULT (*)();

std::string ReadFile(const std::filesystem::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The server module as COM loads it (the same module, one more reference), for its count of
// live objects.
class TServerModule {
public:
    TServerModule() : FModule(QUILLMARK_SERVER_MODULE) {}
    bool Loaded() const { return FModule.Loaded(); }
    const std::string& Error() const { return FModule.Error(); }
    HRESULT Call(const char* anEntry) const
    {
        const auto entry = FModule.Entry<TModuleEntry>(anEntry);
        return entry != nullptr ? entry() : E_NOTIMPL;
    }

private:
    quillmark::test::TLoadedModule FModule;
};

class TestCaseExcelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FModule.Loaded()) << FModule.Error();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        InitializeDiagnostics(false);
        FLines = AddDiagnosticsObserver([this](const std::string& aLine) { FLog.push_back(aLine); });
        RegisterTestCaseExcel();
    }
    void TearDown() override
    {
        FLines.Reset();
        CoUninitialize();
        ReleaseTestRegistry();
    }

    std::filesystem::path Donnees() const { return FPrefix.DonneesFolder(); }

    // Runs the whole suite and checks that the module has no live object afterwards.
    void RunSuite(TTestResult& aResult)
    {
        FLog.clear();
        GetTestRegistry().Run(aResult);
        EXPECT_EQ(FModule.Call("DllCanUnloadNow"), S_OK) << "a server object outlived the run";
    }

    void ExpectEverySetUpFailed(const TTestResult& aResult)
    {
        ASSERT_EQ(aResult.RunCount(), 5);
        EXPECT_EQ(aResult.ErrorCount(), 5);
        for (const TTestFailure& failure : aResult.GetFailures()) {
            EXPECT_FALSE(failure.IsFailure);
            EXPECT_EQ(failure.ExceptionMessage.rfind("[SETUP] ", 0), 0u) << failure.ExceptionMessage;
            EXPECT_EQ(failure.ExceptionMessage, aResult.GetFailures().front().ExceptionMessage);
        }
        for (const std::string& line : FLog) {
            EXPECT_EQ(line.find("DispID=\"238\""), std::string::npos) << "a test method ran: " << line;
        }
    }

    // The server registered, c:\Donnees missing until a test makes it.
    quillmark::test::ServerPrefix FPrefix{quillmark::test::ServerPrefix::Donnees::Leave};
    TServerModule FModule;
    DiagnosticsObserverToken FLines;
    std::vector<std::string> FLog;
};

TEST_F(TestCaseExcelTest, FiveTestsPassCreateTheFileAndReuseItUnchanged)
{
    std::filesystem::create_directories(Donnees());
    TTestResult first;
    RunSuite(first);
    EXPECT_EQ(first.RunCount(), 5);
    for (const TTestFailure& failure : first.GetFailures()) {
        ADD_FAILURE() << failure.TestName << ": " << failure.ExceptionClassName << ": " << failure.ExceptionMessage;
    }
    const std::filesystem::path file = Donnees() / "test.xls";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    const std::string saved = ReadFile(file);

    // The same five instances again; now every SetUp takes the file as a template.
    TTestResult second;
    RunSuite(second);
    EXPECT_TRUE(second.WasSuccessful());
    EXPECT_EQ(second.RunCount(), 5);
    EXPECT_EQ(ReadFile(file), saved);
}

TEST_F(TestCaseExcelTest, MissingFolderFailsEverySetUpAndLeavesNoServer)
{
    TTestResult result;
    RunSuite(result);
    ExpectEverySetUpFailed(result);
    EXPECT_EQ(result.GetFailures().front().ExceptionClassName, "Exception");
    EXPECT_FALSE(std::filesystem::exists(Donnees()));
}

TEST_F(TestCaseExcelTest, WorkbookWithoutSheet1FailsEverySetUpAndLeavesNoServer)
{
#ifdef _WIN32
    GTEST_SKIP() << "the workbook is written by python3-xlwt, which runs on the host, not under Windows";
#endif
    std::filesystem::create_directories(Donnees());
    const std::string script = "import xlwt, sys\nbook = xlwt.Workbook()\nbook.add_sheet('Other')\n"
                               "book.save(sys.argv[1])\n";
    const std::filesystem::path file = Donnees() / "test.xls";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string before = ReadFile(file);

    TTestResult result;
    RunSuite(result);
    ExpectEverySetUpFailed(result);
    // It is the lookup of "Sheet1" that failed: the last call before SetUp's Quit.
    ASSERT_GE(FLog.size(), 2u);
    EXPECT_NE(FLog[FLog.size() - 2].find("Index = Sheet1"), std::string::npos) << FLog.back();
    EXPECT_EQ(FLog[FLog.size() - 2].find("HResult =0000000000000000"), std::string::npos);
    EXPECT_NE(FLog.back().find("DispID=\"302\""), std::string::npos) << FLog.back();
    EXPECT_EQ(ReadFile(file), before);
}
} // namespace
