// The enumeration constants: the two runs, their orders, and the values callers rely on.

#include "Source/ExcelUtilities/ExcelConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string>

namespace {

// A view of the first 202 entries of the table; nothing is copied.
std::span<const TExcelConstant> DialogRun() { return std::span(ExcelConstants).first(ExcelDialogConstantCount); }

// Starts at the same count where DialogRun ends, so the two views cover the table without gap or
// overlap: 202 + 571 = 773.
std::span<const TExcelConstant> OtherRun() { return std::span(ExcelConstants).subspan(ExcelDialogConstantCount); }

// emplace leaves an existing key alone, so a duplicate name makes the map smaller than the table,
// which the first test uses to detect it. The transparent comparator lets find take a C string
// without building a std::string.
std::map<std::string, LONG, std::less<>> ValuesByName()
{
    std::map<std::string, LONG, std::less<>> values;
    for (const TExcelConstant& constant : ExcelConstants)
        values.emplace(constant.Name, constant.Value);
    return values;
}

} // namespace

TEST(ExcelConstants, HasTwoRunsOfDistinctNames)
{
    ASSERT_EQ(ExcelConstants.size(), 773u);
    ASSERT_EQ(DialogRun().size(), 202u);
    EXPECT_EQ(OtherRun().size(), 571u);
    EXPECT_EQ(ValuesByName().size(), 773u) << "a name is declared twice";
    for (const TExcelConstant& constant : ExcelConstants) {
        EXPECT_TRUE(constant.Name.starts_with("XL")) << constant.Name;
        // Only capitals and digits are accepted, so an underscore or a lower-case letter in a name
        // fails here.
        EXPECT_TRUE(std::all_of(constant.Name.begin(), constant.Name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        })) << constant.Name;
    }
}

TEST(ExcelConstants, DialogRunDescendsFrom492To1WithOneSharedValue)
{
    const auto dialogs = DialogRun();
    EXPECT_EQ(dialogs.front().Name, "XLDIALOGSETBACKGROUNDPICTURE");
    EXPECT_EQ(dialogs.front().Value, 492);
    EXPECT_EQ(dialogs.back().Name, "XLDIALOGOPEN");
    EXPECT_EQ(dialogs.back().Value, 1);
    std::set<LONG> distinctValues;
    // Each value must be smaller than the one before it, except for a single pair,
    // XLDIALOGPROPERTIES followed by XLDIALOGSUMMARYINFO, which are both 474. The set collects
    // that value once, so 202 entries give 201 distinct values.
    for (std::size_t index = 0; index < dialogs.size(); ++index) {
        EXPECT_TRUE(dialogs[index].Name.starts_with("XLDIALOG")) << dialogs[index].Name;
        distinctValues.insert(dialogs[index].Value);
        // The first entry has no predecessor, and index - 1 would wrap around.
        if (index == 0)
            continue;
        const bool sharedPair =
            dialogs[index - 1].Name == "XLDIALOGPROPERTIES" && dialogs[index].Name == "XLDIALOGSUMMARYINFO";
        if (sharedPair)
            EXPECT_EQ(dialogs[index].Value, dialogs[index - 1].Value);
        else
            EXPECT_LT(dialogs[index].Value, dialogs[index - 1].Value) << dialogs[index].Name;
    }
    // 201 distinct values, so 291 of 1..492 carry no name.
    EXPECT_EQ(492 - static_cast<LONG>(distinctValues.size()), 291);
}

TEST(ExcelConstants, OtherRunIsReverseAlphabeticalWithDigitsBeforeLetters)
{
    // The comparison below is strict, so it also rules out equal neighbours. Example:
    // "XL24HOURCLOCK" comes last because '2' sorts below any capital letter.
    const auto others = OtherRun();
    EXPECT_EQ(others.front().Name, "XLZERO");
    EXPECT_EQ(others.back().Name, "XL24HOURCLOCK");
    // Byte order puts digits before letters, so descending order ends with the digit names.
    for (std::size_t index = 1; index < others.size(); ++index)
        EXPECT_GT(others[index - 1].Name, others[index].Name) << "at " << others[index].Name;

    // The name begins with XLDIALOG like those of the first run, so the prefix alone does not tell
    // which run a constant is in; it has to be found among the others.
    const auto sheet =
        std::find_if(others.begin(), others.end(), [](const TExcelConstant& c) { return c.Name == "XLDIALOGSHEET"; });
    // Stops the test before sheet is dereferenced if the name was not found.
    ASSERT_NE(sheet, others.end()) << "XLDIALOGSHEET is a sheet type, not a dialog identifier";
    EXPECT_EQ(sheet->Value, -4116);
}

TEST(ExcelConstants, ValuesSpanMinus4171To2042With75Negatives)
{
    const auto others = OtherRun();
    // Counting in the second run is enough for the whole table, since the values of the dialog run
    // lie between 1 and 492.
    const auto negatives =
        std::count_if(others.begin(), others.end(), [](const TExcelConstant& c) { return c.Value < 0; });
    EXPECT_EQ(negatives, 75);
    const auto [smallest, largest] =
        std::minmax_element(ExcelConstants.begin(), ExcelConstants.end(),
                            [](const TExcelConstant& a, const TExcelConstant& b) { return a.Value < b.Value; });
    EXPECT_EQ(smallest->Name, "XLUPWARD");
    EXPECT_EQ(smallest->Value, -4171);
    EXPECT_EQ(largest->Name, "XLERRNA");
    EXPECT_EQ(largest->Value, 2042);
    // Starts one below the smallest value, -4171, so the first negative met replaces it. The loop
    // ends with the negative closest to zero, -1.
    LONG largestNegative = -4172;
    for (const TExcelConstant& constant : others) {
        if (constant.Value < 0)
            largestNegative = std::max(largestNegative, constant.Value);
    }
    EXPECT_EQ(largestNegative, XLDEFAULTAUTOFORMAT);
}

TEST(ExcelConstants, TellingRowsHaveTheirValuesInConstantsAndTable)
{
    // Constant is the named constant as the compiler sees it and Expected the literal value. Each
    // row is checked twice, so a constant and its table entry cannot drift apart unnoticed.
    struct Row {
        const char* Name;
        LONG Constant;
        LONG Expected;
    };
    const Row rows[] = {
        {"XLDIALOGOPEN", XLDIALOGOPEN, 1},
        {"XLDIALOGSAVEAS", XLDIALOGSAVEAS, 5},
        {"XLDIALOGFORMATFONT", XLDIALOGFORMATFONT, 150},
        {"XLDIALOGPROPERTIES", XLDIALOGPROPERTIES, 474},
        {"XLDIALOGSUMMARYINFO", XLDIALOGSUMMARYINFO, 474},
        {"XLDIALOGSETBACKGROUNDPICTURE", XLDIALOGSETBACKGROUNDPICTURE, 492},
        {"XLUP", XLUP, -4162},
        {"XLDOWN", XLDOWN, -4121},
        {"XLTOLEFT", XLTOLEFT, -4159},
        {"XLTORIGHT", XLTORIGHT, -4161},
        {"XLNONE", XLNONE, -4142},
        {"XLAUTOMATIC", XLAUTOMATIC, -4105},
        {"XLWORKSHEET", XLWORKSHEET, -4167},
        {"XLDIALOGSHEET", XLDIALOGSHEET, -4116},
        {"XLDEFAULTAUTOFORMAT", XLDEFAULTAUTOFORMAT, -1},
        {"XLERRDIV0", XLERRDIV0, 2007},
        {"XLERRNA", XLERRNA, 2042},
        {"XLUPWARD", XLUPWARD, -4171},
    };
    const auto values = ValuesByName();
    for (const Row& row : rows) {
        EXPECT_EQ(row.Constant, row.Expected) << row.Name;
        const auto found = values.find(row.Name);
        // Ends the test at the first missing name, because the next line dereferences the
        // iterator.
        ASSERT_NE(found, values.end()) << row.Name;
        EXPECT_EQ(found->second, row.Expected) << row.Name;
    }
}
