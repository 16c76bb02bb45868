#pragma once
// Writing a BIFF8 record stream: records of at most 8224 bytes, longer content continued in
// CONTINUE records, and Unicode strings split the way readers expect (a string's header never
// splits; its characters may, each continuation starting with a fresh option byte).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wbs::xls {

// A text in the file's string form: 8-bit when every character fits (high bytes dropped), else UTF-16.
struct FileString {
    std::u16string units;
    bool wide = false;
};
FileString MakeFileString(std::u16string aUnits);

// Appends the string with a 1- or 2-byte character count (no continuation: the caller knows it fits).
void PutFileString(std::string& aOut, const FileString& aText, int aCountBytes);

class RecordWriter {
public:
    explicit RecordWriter(std::size_t aReserve = 0) { mBytes.reserve(aReserve); }

    // Appends a record; a body longer than the limit continues in CONTINUE records.
    void Record(std::uint16_t aId, std::string_view aBody);

    std::size_t Position() const { return mBytes.size(); }
    std::string& Bytes() { return mBytes; }

private:
    std::string mBytes;
};

// Builds one record whose body may continue: the shared string table and long cell strings.
class ContinuedRecord {
public:
    ContinuedRecord() { mSegments.emplace_back(); }

    // Bytes that must not split (a string header, a count): they move to a new segment if needed.
    void AppendWhole(std::string_view aBytes);
    // A complete string with its header; the characters may split across segments. Returns
    // where the header went: the segment's index and the offset within it (for EXTSST).
    std::pair<std::size_t, std::size_t> AppendString(const FileString& aText, int aCountBytes);
    // The same for a text of 8-bit characters already in the file's form (ASCII, say).
    std::pair<std::size_t, std::size_t> AppendNarrowString(std::string_view aChars, int aCountBytes);

    // Overwrites bytes written earlier in the first segment (a count known only at the end).
    void PatchU32(std::size_t aOffset, std::uint32_t aValue);

    // Writes the first segment as aId, the rest as CONTINUE; returns each segment's stream position.
    std::vector<std::size_t> WriteTo(RecordWriter& aWriter, std::uint16_t aId) const;

private:
    std::vector<std::string> mSegments;
    std::size_t Room() const;
};

} // namespace wbs::xls
