// The function table: lookups by name, by built-in number and by the name a file stores, for the
// kinds of functions the file format knows.

#include "Server/Formula/FunctionTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wbs::formula::test {
namespace {

// Each row is looked up by name and again by number, and its other columns are checked on the
// entry found. The argument bounds are inclusive: IF takes 2 or 3.
TEST(FunctionTable, FunctionsAreKnownByNameNumberAndArgumentCount)
{
    const struct {
        std::string_view name;
        std::uint16_t number;
        int minArgs;
        int maxArgs;
        char returnClass;
    } cases[] = {
        {"COUNT", 0, 1, 255, 'V'},    {"IF", 1, 2, 3, 'R'},         {"SUM", 4, 1, 255, 'V'},
        {"INDEX", 29, 2, 4, 'R'},     {"DSUM", 41, 3, 3, 'V'},      {"OFFSET", 78, 3, 5, 'R'},
        {"TRANSPOSE", 83, 1, 1, 'A'}, {"VLOOKUP", 102, 3, 4, 'V'},  {"MMULT", 165, 2, 2, 'A'},
        {"IPMT", 167, 4, 6, 'V'},     {"PPMT", 168, 4, 6, 'V'},     {"ACOSH", 233, 1, 1, 'V'},
        {"ASINH", 232, 1, 1, 'V'},    {"NORMDIST", 293, 4, 4, 'V'}, {"CORREL", 307, 2, 2, 'V'},
        {"FORECAST", 309, 3, 3, 'V'}, {"DATEDIF", 351, 3, 3, 'V'},  {"HYPERLINK", 359, 1, 2, 'V'},
        {"STDEVA", 366, 1, 255, 'V'}, {"THAIYEAR", 378, 1, 1, 'V'}, {"RTD", 379, 3, 255, 'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const FunctionInfo* byName = FindFunction(c.name);
        // The checks below dereference the pointer, so a missing function has to end the test
        // here; the remaining rows then do not run.
        ASSERT_NE(byName, nullptr);
        // Compares addresses: both lookups must lead to one table entry, not to two entries with
        // equal contents.
        EXPECT_EQ(byName, FindBuiltInFunction(c.number));
        EXPECT_EQ(byName->storage, FunctionStorage::BuiltIn);
        EXPECT_EQ(byName->minArgs, c.minArgs);
        EXPECT_EQ(byName->maxArgs, c.maxArgs);
        EXPECT_EQ(byName->returnClass, c.returnClass);
    }
    // Lookup ignores case. Two null results would compare equal as well, but the VLOOKUP row above
    // has already shown that the name is found.
    EXPECT_EQ(FindFunction("vlookup"), FindFunction("VLOOKUP"));
    EXPECT_EQ(FindFunction("NOSUCHFUNCTION"), nullptr);
    EXPECT_EQ(FindBuiltInFunction(53), nullptr); // a command of macro sheets, not a worksheet function
    // The largest 16-bit number must give null, just like a gap inside the numbering.
    EXPECT_EQ(FindBuiltInFunction(0xFFFF), nullptr);
}

// These functions carry no built-in number, so the stored name has to identify them. An add-in
// function is stored under its plain name and a newer one behind a prefix. FILTER has a longer
// prefix than the other newer ones, so a stored name cannot be derived by putting one fixed prefix
// before the name.
TEST(FunctionTable, AddInAndNewerFunctionsAreKnownByTheNamesFilesStore)
{
    const struct {
        std::string_view name;
        std::string_view stored;
        FunctionStorage storage;
        int minArgs;
        int maxArgs;
    } cases[] = {
        {"IFERROR", "_xlfn.IFERROR", FunctionStorage::Future, 2, 2},
        {"IFNA", "_xlfn.IFNA", FunctionStorage::Future, 2, 2},
        {"SUMIFS", "_xlfn.SUMIFS", FunctionStorage::Future, 3, 255},
        {"COUNTIFS", "_xlfn.COUNTIFS", FunctionStorage::Future, 2, 255},
        {"AVERAGEIF", "_xlfn.AVERAGEIF", FunctionStorage::Future, 2, 3},
        {"AVERAGEIFS", "_xlfn.AVERAGEIFS", FunctionStorage::Future, 3, 255},
        {"STDEV.S", "_xlfn.STDEV.S", FunctionStorage::Future, 1, 255},
        {"FILTER", "_xlfn._xlws.FILTER", FunctionStorage::Future, 2, 3},
        {"EDATE", "EDATE", FunctionStorage::AddIn, 2, 2},
        {"EOMONTH", "EOMONTH", FunctionStorage::AddIn, 1, 2},
        {"RANDBETWEEN", "RANDBETWEEN", FunctionStorage::AddIn, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        const FunctionInfo* function = FindFunction(c.name);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->number, FunctionInfo::kNoNumber);
        EXPECT_EQ(function->storage, c.storage);
        EXPECT_EQ(function->storedName, c.stored);
        EXPECT_EQ(function->minArgs, c.minArgs);
        EXPECT_EQ(function->maxArgs, c.maxArgs);
        EXPECT_EQ(FindStoredFunction(c.stored), function);
    }
    // Stored names are matched without regard to case too, prefix included.
    EXPECT_EQ(FindStoredFunction("_XLFN.iferror"), FindFunction("IFERROR"));
    EXPECT_EQ(FindStoredFunction("SUM"), nullptr); // built-ins are stored by number
    EXPECT_TRUE(FindFunction("RANDBETWEEN")->isVolatile);
    EXPECT_TRUE(FindFunction("INDIRECT")->isVolatile);
    EXPECT_FALSE(FindFunction("SUM")->isVolatile);
}

TEST(FunctionTable, NamesAndNumbersAreUnique)
{
    std::set<std::string> names;
    // Numbers with no function behind them give null and are skipped, so gaps such as 53 do not
    // fail the loop.
    for (std::uint16_t number = 0; number < 1024; ++number) {
        if (const FunctionInfo* function = FindBuiltInFunction(number)) {
            EXPECT_EQ(function->number, number);
            // The second member is false when the set already holds the name, which catches one
            // name listed under two numbers.
            EXPECT_TRUE(names.insert(std::string(function->name)).second) << function->name;
            EXPECT_EQ(FindFunction(function->name), function) << function->name;
            EXPECT_LE(function->minArgs, function->maxArgs) << function->name;
        }
    }
}

} // namespace
} // namespace wbs::formula::test
