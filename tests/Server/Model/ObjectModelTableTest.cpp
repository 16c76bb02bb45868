// The README's table of the object model is the one the server's member tables make: a member
// added, renamed or given other parameters shows here until the README says it too. With
// QUILLMARK_UPDATE_README=1 the test writes the table into the README instead of failing.

#include "Server/Model/ObjectModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace wbs::test {
namespace {

// The opening marker carries its own newline, so the text between the markers starts on a fresh
// line and can equal the table byte for byte. The closing marker has none, so the table has to end
// its own last line.
constexpr std::string_view kBegin = "<!-- object model: begin (generated from the server's member tables) -->\n";
constexpr std::string_view kEnd = "<!-- object model: end -->";

std::string ReadFile(const std::string& aPath)
{
    // Binary mode keeps the line ends as they are in the file, which the exact comparison below
    // depends on. A file that can't be opened yields an empty text, and the search for the markers
    // then fails the test.
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(ObjectModelTableTest, TheReadmeShowsTheMembersTheServerAnswers)
{
    const std::string path = std::string(QUILLMARK_SOURCE_DIR) + "/README.md";
    std::string readme = ReadFile(path);
    const auto begin = readme.find(kBegin);
    const auto end = readme.find(kEnd);
    // Both positions must be real before any arithmetic on them, so a missing marker stops the
    // test here.
    ASSERT_NE(begin, std::string::npos) << "the README has no object model section";
    ASSERT_NE(end, std::string::npos);
    const std::size_t from = begin + kBegin.size();
    const std::string table = ObjectModelTable();
    if (readme.substr(from, end - from) == table)
        return;
    // Only the exact text 1 lets the test write. With the variable unset or holding another value,
    // the README stays untouched and the failure prints the table.
    const char* update = std::getenv("QUILLMARK_UPDATE_README");
    if (update != nullptr && std::string(update) == "1") {
        // Only the text between the markers is replaced, so the markers stay for the next run and
        // the prose around them is kept.
        readme.replace(from, end - from, table);
        std::ofstream(path, std::ios::binary) << readme;
        return;
    }
    ADD_FAILURE() << "The README's object model differs from the server's member tables; run this test with "
                     "QUILLMARK_UPDATE_README=1 to write it. The table is:\n"
                  << table;
}

TEST(ObjectModelTableTest, EachClassNamesAMemberAndADispidOnce)
{
    for (const ObjectClass& objectClass : ObjectModel()) {
        // Both sets start empty for each class, so two classes may share a name or an id.
        std::set<std::string> names;
        std::set<DISPID> ids;
        for (const com::Member& member : objectClass.members) {
            // Names are compared in lower case, since Automation callers may write a member in any
            // case. The cast to unsigned char is needed because tolower is undefined for negative
            // values.
            std::string lower(member.name);
            for (char& character : lower)
                character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
            EXPECT_TRUE(names.insert(lower).second) << objectClass.name << "." << member.name;
            EXPECT_TRUE(ids.insert(member.id).second) << objectClass.name << "." << member.name << " " << member.id;
            EXPECT_LE(member.required, member.parameters.size()) << objectClass.name << "." << member.name;
            EXPECT_LE(member.parameters.size(), com::kMaxParameters);
        }
    }
}

} // namespace
} // namespace wbs::test
