// The hostile set (hostile_xls.py): files built to expand, files past the writer's limits and
// large legitimate ones. Each is opened in a child process whose address space is capped, so a
// reader that expands without bound fails here instead of exhausting the machine; what each file
// must give (a refusal naming the reason, or a workbook) is in the table. How much memory and
// time each one takes is measured by bench/Server/Xls/XlsOpenCost.

#include "Server/Xls/XlsFile.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCapAddressSpace = false; // the sanitizer's shadow memory needs terabytes of it
#else
constexpr bool kCapAddressSpace = true;
#endif
constexpr rlim_t kAddressSpaceCap = rlim_t{1} << 30;

class XlsHostileFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gFolder = new quillmark::test::TTemporaryDirectory("xls-hostile");
        const std::string command = std::string("'") + QUILLMARK_DEBIAN_PYTHON + "' '" + HOSTILE_XLS_SCRIPT + "' '" +
                                    gFolder->Path().string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite()
    {
        delete gFolder;
        gFolder = nullptr;
    }
    static fs::path File(const char* aName) { return gFolder->Path() / aName; }

    // What opening the file gives, in a child with its address space capped: "opened: <sheet
    // names>" or "refused: <message>".
    static std::string OpenInChild(const fs::path& aFile)
    {
        int channel[2];
        if (pipe(channel) != 0)
            return "pipe failed";
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            if (kCapAddressSpace) {
                const rlimit cap{kAddressSpaceCap, kAddressSpaceCap};
                setrlimit(RLIMIT_AS, &cap);
            }
            std::string result;
            try {
                const WorkbookData workbook = LoadXlsFile(aFile, "hostile.xls");
                result = "opened:";
                for (const SheetData& sheet : workbook.sheets)
                    result += " [" + sheet.name + "]";
            } catch (const FileError& e) {
                const std::string prefix = "Cannot open \"hostile.xls\": ";
                const std::string message = e.what();
                result = "refused: " + (message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message);
            } catch (const std::exception& e) {
                result = std::string("failed: ") + e.what();
            }
            const ssize_t written = write(channel[1], result.data(), result.size());
            _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
        }
        close(channel[1]);
        std::string result;
        char buffer[4096];
        for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, static_cast<std::size_t>(count));
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return "the child ended with status " + std::to_string(status);
        return result;
    }

    static inline quillmark::test::TTemporaryDirectory* gFolder = nullptr;
};

TEST_F(XlsHostileFiles, EachFileIsRefusedForItsReasonOrOpensWithinBoundedMemory)
{
    const struct {
        const char* file;
        const char* outcome; // the start of the result
    } cases[] = {
        {"shared-string-amplification.xls", "opened: [Sheet1]"}, // one text in the pool, however many cells show it
        {"shared-sheet-offset.xls",
         "refused: the file is damaged: the sheets \"Sheet1\" and \"Sheet2\" begin at the same place"},
        {"overlapping-sheets.xls", "refused: the file is damaged: the sheet \"Sheet1\" runs into the sheet \"Sheet2\""},
        {"shared-formula-amplification.xls", "refused: the workbook would need more than "},
        {"dense-blanks.xls", "opened: [Sheet1]"},
        {"column-record-flood.xls", "opened: [Sheet1]"},
        {"lying-string-count.xls",
         "refused: the file is damaged: the shared string table claims more strings than it holds"},
        {"deep-nesting.xls", "refused: the file is damaged: an embedded object of sheet Sheet1 has no end"},
        {"names-the-writer-refuses.xls", "opened: [Data] [DATA (2)] [Sheet1] [NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN]"},
        {"forbidden-sheet-name.xls",
         "refused: the sheet name \"Q1/Q2\" contains a character a sheet name may not hold"},
        {"too-many-formats.xls", "refused: a workbook may hold at most 4000 cell formats"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string result = OpenInChild(File(c.file));
        EXPECT_EQ(result.rfind(c.outcome, 0), 0u) << result;
    }
}

TEST_F(XlsHostileFiles, WhatTheWriterWouldRefuseIsRepairedSoTheWorkbookSavesAgain)
{
    const WorkbookData workbook = LoadXlsFile(File("names-the-writer-refuses.xls"));
    ASSERT_EQ(workbook.sheets.size(), 4u);
    EXPECT_EQ(workbook.fonts.front().name, "Arial") << "an empty font name takes the default";
    const Cell text = workbook.CellAt(3, CellAddress{0, 0});
    ASSERT_TRUE(std::holds_alternative<std::string>(text.value));
    EXPECT_EQ(std::get<std::string>(text.value), std::string(32767, 'y')) << "a longer text is cut as Excel cuts it";
    std::string saved;
    EXPECT_NO_THROW(saved = WriteXls(workbook));
    EXPECT_EQ(ReadXls(saved).sheets[1].name, "DATA (2)");
}

} // namespace
} // namespace wbs::test
