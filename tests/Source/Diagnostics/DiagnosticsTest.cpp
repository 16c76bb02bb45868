/*
 * Checks a process-wide message log: what it keeps while active or inactive, how observers hear
 * the lines, and the exact bytes it saves. The tests run through a fixture that resets the log and
 * moves into a temporary directory, because saving writes to relative names. The log is shared
 * state, so a test calls InitializeDiagnostics again when it needs an active, empty list. Saved
 * files are compared byte for byte, and a failed save is provoked by a directory that occupies the
 * file's name.
 */
#include "Source/Diagnostics/Diagnostics.h"

#include "Platform/Rtl/Exception.h"
#include "tests/Support/EnvironmentSetting.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& aPath)
{
    // Binary mode here and in WriteBytes stops the runtime from translating line ends, which on
    // Windows would turn CR LF into LF on reading and hide a wrong ending.
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteBytes(const fs::path& aPath, const std::string& aBytes)
{
    std::ofstream file(aPath, std::ios::binary);
    file << aBytes;
}

// Runs each test in a fresh directory, made the current one, with an empty inactive log.
class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FOldDirectory = fs::current_path();
        FFolder.emplace("quillmark-diagnostics");
        FDirectory = FFolder->Path();
        fs::current_path(FDirectory);
        InitializeDiagnostics(false);
    }
    void TearDown() override
    {
        InitializeDiagnostics(false);
        // The old directory becomes current again before the temporary one goes, since Windows
        // refuses to remove a directory that is a process's current one.
        fs::current_path(FOldDirectory);
        FFolder.reset();
    }

    fs::path FOldDirectory;
    std::optional<quillmark::test::TTemporaryDirectory> FFolder;
    fs::path FDirectory;
};

TEST_F(DiagnosticsTest, InactiveLogDiscardsAndActiveLogKeepsEveryLineInOrder)
{
    LogMessage("discarded");
    EXPECT_TRUE(DiagnosticsLines().empty());

    SetDiagnosticsActive(true);
    for (const char* line : {"b", "a", "b", ""})
        LogMessage(line);
    EXPECT_EQ(DiagnosticsLines(), (std::vector<std::string>{"b", "a", "b", ""}));

    SetDiagnosticsActive(false);
    LogMessage("after");
    EXPECT_EQ(DiagnosticsLines().size(), 4u);
}

TEST_F(DiagnosticsTest, ObserversSeeLinesWhileInactiveUntilTheirTokenGoes)
{
    // LogWanted is true with an active log or a live observer; here neither holds yet.
    EXPECT_FALSE(LogWanted());
    std::vector<std::string> seen;
    {
        DiagnosticsObserverToken token =
            AddDiagnosticsObserver([&](const std::string& aLine) { seen.push_back(aLine); });
        EXPECT_TRUE(LogWanted());
        LogMessage("one");
        // Moving the token hands over the registration, so "two" is still seen, and seen once. The
        // end of the scope destroys both tokens, and "three" then reaches nobody.
        DiagnosticsObserverToken moved = std::move(token);
        LogMessage("two");
    }
    LogMessage("three");
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(DiagnosticsLines().empty());
    EXPECT_FALSE(LogWanted());
    SetDiagnosticsActive(true);
    EXPECT_TRUE(LogWanted());
}

TEST_F(DiagnosticsTest, SavedFileEndsEveryLineWithCrLfAndKeepsBytesUnconverted)
{
    struct Case {
        std::vector<std::string> Lines;
        std::string Bytes;
    };
    // CR LF follows each whole message, while a line feed inside a message stays a bare line feed.
    // The lone byte E9 is not valid UTF-8 and still has to come out unchanged.
    const std::vector<Case> cases{
        {{}, ""},
        {{""}, "\r\n"},
        {{"first", "", "first"}, "first\r\n\r\nfirst\r\n"},
        {{"two\nlines", "caf\xC3\xA9 \xE9"}, "two\nlines\r\ncaf\xC3\xA9 \xE9\r\n"},
    };
    for (const Case& c : cases) {
        InitializeDiagnostics(true);
        for (const std::string& line : c.Lines)
            LogMessage(line);
        // This text is longer than any expected result, so a save that did not truncate the file
        // would leave its tail behind.
        WriteBytes("log.txt", "an earlier, longer file that must be replaced");
        SaveDiagnostics("log.txt");
        EXPECT_EQ(ReadBytes("log.txt"), c.Bytes) << c.Lines.size() << " lines";
    }
}

TEST_F(DiagnosticsTest, FinalizeWritesDiagnosticsTxtInTheCurrentDirectoryAndEmptiesTheList)
{
    InitializeDiagnostics(true);
    LogMessage("line");
    FinalizeDiagnostics();
    EXPECT_EQ(ReadBytes(FDirectory / "Diagnostics.txt"), "line\r\n");
    EXPECT_TRUE(DiagnosticsLines().empty());

    // An empty log still replaces the earlier file with a zero-length one.
    FinalizeDiagnostics();
    EXPECT_EQ(fs::file_size(FDirectory / "Diagnostics.txt"), 0u);
}

TEST_F(DiagnosticsTest, FailedSaveRaisesEFCreateErrorNamingTheFileAndKeepsTheList)
{
    InitializeDiagnostics(true);
    LogMessage("kept");
    // A directory of that name cannot be replaced by a file, even by root.
    fs::create_directory(FDirectory / "Diagnostics.txt");
    try {
        FinalizeDiagnostics();
        FAIL() << "no exception";
    } catch (const EFCreateError& anError) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(anError.Message().rfind("Unable to create file \"Diagnostics.txt\"", 0), 0u) << anError.Message();
        EXPECT_GT(anError.Message().size(), std::string("Unable to create file \"Diagnostics.txt\"").size())
            << "the reason is missing";
    }
    EXPECT_EQ(DiagnosticsLines(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(fs::is_directory(FDirectory / "Diagnostics.txt"));
}

TEST_F(DiagnosticsTest, ActivationFromTheEnvironmentReadsASwitchAndRefusesAnythingElse)
{
    struct Case {
        const char* Value;
        // No value means the setting is refused, which differs from false: an empty or unset
        // variable is a plain false.
        std::optional<bool> Active;
    };
    const Case cases[] = {
        {"1", true},          {"true", true},
        {"YES", true},        {"On", true},
        {"0", false},         {"false", false},
        {"No", false},        {"OFF", false},
        {"", false},          {nullptr, false},
        {"11", std::nullopt}, {"maybe", std::nullopt},
        {" 1", std::nullopt}, {"enabled", std::nullopt},
    };
    const quillmark::test::TEnvironmentSetting restored("QUILLMARK_DIAGNOSTICS", std::nullopt);
    for (const Case& c : cases) {
        quillmark::test::SetEnvironmentValue("QUILLMARK_DIAGNOSTICS",
                                             c.Value ? std::optional<std::string>(c.Value) : std::nullopt);
        EXPECT_EQ(DiagnosticsActiveFromEnvironment(), c.Active) << (c.Value ? c.Value : "(unset)");
    }
}

} // namespace
