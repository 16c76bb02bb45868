// Sheet names as the writer takes them and as the reader repairs a file's names to fit.

#include "Server/Xls/FileError.h"
#include "Server/Xls/SheetNames.h"

#include <gtest/gtest.h>

namespace wbs::xls::test {
namespace {

using Names = std::vector<std::string>;

// Runs whole lists of names through RepairedSheetNames, then holds the result to the writer's own
// rules, SheetNameRefusal and SameSheetName. Faults of length, emptiness and duplication are
// mended, while a forbidden character makes the reader throw the message the writer would give.
TEST(SheetNames, TheReaderRepairsNamesAsExcelDoesSoTheWriterTakesThem)
{
    // In {"A", "a", "A (2)"} the second name cannot become "a (2)", which equals the third but for
    // case, so it takes (3). Length counts UTF-16 units: 30 letters and one emoji make 32, and a
    // cut at 31 would halve the pair, so the whole emoji goes.
    const struct {
        const char* name;
        Names file;
        Names repaired;
    } cases[] = {
        {"names that are fine stay", {"Sheet1", "Data", "Caf\xC3\xA9"}, {"Sheet1", "Data", "Caf\xC3\xA9"}},
        {"a duplicate differing in case gets a suffix", {"Data", "DATA", "data"}, {"Data", "DATA (2)", "data (3)"}},
        {"a suffix never takes a name the file has", {"A", "a", "A (2)"}, {"A", "a (3)", "A (2)"}},
        {"an empty name becomes the first free SheetN", {"Sheet1", "", ""}, {"Sheet1", "Sheet2", "Sheet3"}},
        {"a long name is cut to 31 characters", {std::string(40, 'N')}, {std::string(31, 'N')}},
        {"a cut name that collides is cut further for its suffix",
         {std::string(31, 'N'), std::string(35, 'N')},
         {std::string(31, 'N'), std::string(27, 'N') + " (2)"}},
        {"a cut never splits a character", {std::string(30, 'x') + "\xF0\x9F\x98\x80"}, {std::string(30, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Names repaired = RepairedSheetNames(c.file);
        EXPECT_EQ(repaired, c.repaired);
        // Besides the expected spelling, each repaired name must pass the writer's check and
        // differ from those before it.
        for (std::size_t i = 0; i < repaired.size(); ++i) {
            EXPECT_EQ(SheetNameRefusal(repaired[i]), "") << repaired[i];
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(SameSheetName(repaired[i], repaired[j])) << repaired[i];
        }
    }
}

TEST(SheetNames, ANameNoSheetMayHoldIsRefusedWithTheWritersMessage)
{
    for (const char* name : {"Q1/Q2", "a:b", "what?", "[x]", "star*", "back\\slash", "'quoted", "quoted'"}) {
        SCOPED_TRACE(name);
        const std::string refusal = SheetNameRefusal(name);
        EXPECT_EQ(refusal,
                  "the sheet name \"" + std::string(name) + "\" contains a character a sheet name may not hold");
        // A good name stands beside the bad one to show that one bad name refuses the whole list.
        try {
            RepairedSheetNames({"Sheet1", name});
            ADD_FAILURE() << "repaired";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), refusal);
        }
    }
    EXPECT_EQ(SheetNameRefusal(""), "the sheet name \"\" must have 1 to 31 characters");
    EXPECT_EQ(SheetNameRefusal(std::string(32, 'x')),
              "the sheet name \"" + std::string(32, 'x') + "\" must have 1 to 31 characters");
}

} // namespace
} // namespace wbs::xls::test
