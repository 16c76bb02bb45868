// The _xHHHH_ forms of an .xlsx package's texts, decoded as the application reads them: the forms
// our writer never writes (lower-case digits, surrogate pairs) and the texts that only look like
// one. The forms the writer writes are read back in XlsxCellsTest.

#include "Server/Xlsx/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wbs::test {
namespace {

struct DecodeCase {
    std::string name;
    std::string text;
    std::string decoded;
};

TEST(XmlText, DecodesEachEscapeFormAndLeavesTheRest)
{
    const std::vector<DecodeCase> cases{
        {"no underscore", "plain", "plain"},
        {"upper-case digits", "a_x0009_b", "a\tb"},
        {"lower-case digits", "_x00e9_t_x00E9_", "\xC3\xA9t\xC3\xA9"},
        {"an underscore", "_x005F_", "_"},
        {"an escaped form stays a text", "_x005F_x0041_", "_x0041_"},
        {"surrogate pair", "_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", "a_xD83D_b", "a\xEF\xBF\xBD" "b"},
        {"lone low surrogate", "_xDE00__xD83D_", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"noncharacter", "_xFFFF_", "\xEF\xBF\xBF"},
        {"three digits", "_x041_", "_x041_"},
        {"five digits", "_x00041_", "_x00041_"},
        {"not hex", "_x00G1_", "_x00G1_"},
        {"upper-case X", "_X0041_", "_X0041_"},
        {"cut short at the end", "a_x0041", "a_x0041"},
        {"underscores around", "__x0041__", "_A_"},
    };
    for (const DecodeCase& item : cases) {
        std::string scratch;
        EXPECT_EQ(std::string(xlsx::DecodedXmlText(item.text, scratch)), item.decoded) << item.name;
    }
}

} // namespace
} // namespace wbs::test
