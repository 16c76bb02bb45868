// The text pool: one copy per text however many cells show it, uses counted so that the last
// cell to drop a text frees it, indices kept for a file's string table, and the buffer reclaimed
// when freed texts outweigh the live ones. Checked against a plain map of texts and use counts.

#include "Server/Workbook/TextPool.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace wbs::test {
namespace {

TEST(TextPool, EqualTextsShareOneEntryUntilTheirLastUseIsDropped)
{
    TextPool pool;
    const std::string longText(65536, 'x');
    const TextId first = pool.Intern(longText);
    for (int i = 0; i < 999; ++i)
        EXPECT_EQ(pool.Intern(longText), first);
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_EQ(pool.Bytes(), longText.size());
    EXPECT_EQ(pool.Uses(first), 1000u);

    const TextId empty = pool.Intern("");
    EXPECT_NE(empty, first);
    EXPECT_EQ(pool.Text(empty), "");
    EXPECT_EQ(pool.Intern(""), empty) << "the empty text is a text like any other";

    for (int i = 0; i < 999; ++i)
        pool.DropUse(first);
    EXPECT_TRUE(pool.Holds(first));
    pool.DropUse(first);
    EXPECT_FALSE(pool.Holds(first));
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_EQ(pool.Bytes(), 0u);
    EXPECT_THROW(pool.DropUse(first), std::logic_error);
    EXPECT_THROW(pool.AddUse(first), std::logic_error);
    const TextId again = pool.Intern("again");
    EXPECT_EQ(again, first) << "a freed id is given to the next text";
    EXPECT_EQ(pool.Text(again), "again");
}

TEST(TextPool, AppendedTextsKeepTheirOrderAndTheReadersUseFreesThoseNoCellTook)
{
    TextPool pool;
    const std::vector<std::string> table = {"alpha", "beta", "alpha", "", "gamma"};
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(pool.Append(table[i]), i) << "a file's string index is its text's id";
    pool.AddUse(1);
    pool.AddUse(2);
    pool.DropUse(2); // a cell replaced while the file is read: its text stays for later cells
    EXPECT_TRUE(pool.Holds(2));
    pool.AddUse(2);
    for (TextId text = 0; text < table.size(); ++text)
        pool.DropUse(text);
    EXPECT_EQ(pool.Count(), 2u);
    EXPECT_FALSE(pool.Holds(0));
    EXPECT_EQ(pool.Text(1), "beta");
    EXPECT_EQ(pool.Text(2), "alpha");
    EXPECT_EQ(pool.Intern("alpha"), 2u) << "the texts appended are found by later interning";
    EXPECT_EQ(pool.Uses(2), 2u);
}

TEST(TextPool, FreedTextsAreReclaimedWhileTheLiveOnesStayIntact)
{
    TextPool pool;
    std::vector<TextId> big;
    for (int i = 0; i < 64; ++i)
        big.push_back(pool.Intern(std::string(64 * 1024, static_cast<char>('a' + i % 26)) + std::to_string(i)));
    const TextId kept = pool.Intern("kept");
    for (const TextId text : big)
        pool.DropUse(text);
    EXPECT_EQ(pool.Count(), 1u);
    EXPECT_LT(pool.BufferBytes(), 2u << 20) << "4 MiB freed, the buffer shrinks";
    EXPECT_EQ(pool.Text(kept), "kept");
    EXPECT_EQ(pool.Intern("kept"), kept);
}

TEST(TextPool, AgreesWithAMapOfTextsAndUsesUnderRandomInterningAndDropping)
{
    std::mt19937 random(7);
    TextPool pool;
    std::map<std::string, std::pair<TextId, std::uint32_t>> model; // text -> id, uses
    std::vector<std::string> held;
    for (int step = 0; step < 200000; ++step) {
        if (held.empty() || random() % 3 != 0) {
            // Texts from a small set, so that many are equal; some long, so that compaction runs.
            const unsigned pick = random() % 5000;
            std::string text = "text " + std::to_string(pick);
            if (pick % 97 == 0)
                text += std::string(20000, '.');
            const TextId id = pool.Intern(text);
            auto& [knownId, uses] = model[text];
            if (uses > 0) {
                ASSERT_EQ(id, knownId) << text;
            }
            knownId = id;
            ++uses;
            held.push_back(text);
        } else {
            const std::size_t at = random() % held.size();
            auto& [id, uses] = model.at(held[at]);
            pool.DropUse(id);
            if (--uses == 0)
                model.erase(held[at]);
            held[at] = held.back();
            held.pop_back();
        }
    }
    ASSERT_EQ(pool.Count(), model.size());
    std::size_t bytes = 0;
    for (const auto& [text, entry] : model) {
        ASSERT_EQ(pool.Text(entry.first), text);
        ASSERT_EQ(pool.Uses(entry.first), entry.second);
        bytes += text.size();
    }
    EXPECT_EQ(pool.Bytes(), bytes);
}

} // namespace
} // namespace wbs::test
