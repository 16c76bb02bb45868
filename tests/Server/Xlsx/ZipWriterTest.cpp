// The zip writer of the .xlsx save: entries stored, streamed through deflate and copied from
// another archive pass the reader's own zip checks and inflate, by zlib itself, to what was written.

#include "Server/Xlsx/ZipContents.h"
#include "Server/Xlsx/ZipDirectory.h"
#include "Server/Xlsx/ZipWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace wbs::test {
namespace {

// The entry's content, inflated by zlib itself.
std::string Inflated(std::string_view anArchive, const xlsx::ZipEntry& anEntry)
{
    const std::string_view data = anArchive.substr(anEntry.dataOffset, anEntry.compressedSize);
    if (anEntry.method == 0)
        return std::string(data);
    std::string content(anEntry.size, '\0');
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(content.data());
    stream.avail_out = static_cast<uInt>(content.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << anEntry.name;
    EXPECT_EQ(stream.total_out, anEntry.size) << anEntry.name;
    inflateEnd(&stream);
    return content;
}

// A package of a stored, a streamed (past ZipWriter's 64 KiB buffer, in small and large pieces)
// and a copied entry passes the reader's directory and content checks, and inflates to what was
// written.
TEST(ZipWriterTest, StreamedStoredAndCopiedEntriesReadBackWhole)
{
    std::string large;
    for (int line = 0; large.size() < 300 * 1024; ++line)
        large += "<row r=\"" + std::to_string(line) + "\"><c><v>" + std::to_string(line * 0.5) + "</v></c></row>";
    xlsx::ZipWriter first(6);
    first.AddStored("stored.xml", "<a/>");
    first.BeginEntry("streamed.xml");
    for (std::size_t at = 0; at < large.size(); at += 7)
        first.Append(std::string_view(large).substr(at, 7));
    first.EndEntry();
    first.BeginEntry("whole.xml");
    first.Append(large); // longer than the buffer at once
    first.Append('!');
    first.EndEntry();
    const std::string archive = first.Finish();
    const std::vector<xlsx::ZipEntry> entries = xlsx::ReadZipDirectory(archive);
    ASSERT_EQ(entries.size(), 3u);
    xlsx::CheckZipContents(archive, entries);

    xlsx::ZipWriter second(1);
    second.Copy(archive, entries[1]);
    second.AddStored("other.xml", "");
    const std::string copied = second.Finish();
    xlsx::CheckZipContents(copied, xlsx::ReadZipDirectory(copied));

    const auto contents = [](const std::string& aBytes, std::string_view aName) {
        for (const xlsx::ZipEntry& entry : xlsx::ReadZipDirectory(aBytes))
            if (entry.name == aName)
                return Inflated(aBytes, entry);
        return std::string("(missing)");
    };
    EXPECT_EQ(contents(archive, "stored.xml"), "<a/>");
    EXPECT_EQ(contents(archive, "streamed.xml"), large);
    EXPECT_EQ(contents(archive, "whole.xml"), large + "!");
    EXPECT_EQ(contents(copied, "streamed.xml"), large);
    EXPECT_EQ(contents(copied, "other.xml"), "");
}

} // namespace
} // namespace wbs::test
