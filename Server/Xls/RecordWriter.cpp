/*
 * Builds the byte stream of records and splits long content over CONTINUE records.
 * RecordWriter::Record cuts a body at the size limit wherever that falls, which suits content that
 * may break at any byte. ContinuedRecord instead chooses the breaks itself while structures and
 * strings are appended, and WriteTo then hands its segments to RecordWriter one by one.
 */
#include "Server/Xls/RecordWriter.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/RecordIds.h"

#include <algorithm>

namespace wbs::xls {

FileString MakeFileString(std::u16string aUnits)
{
    // Units up to 0xFF fit in one byte each; a single larger one makes the whole string 16-bit.
    const bool wide = std::any_of(aUnits.begin(), aUnits.end(), [](char16_t c) { return c > 0xFF; });
    return FileString{std::move(aUnits), wide};
}

namespace {

void PutChars(std::string& aOut, std::u16string_view aUnits, bool aWide)
{
    if (aWide) {
        for (const char16_t c : aUnits)
            PutU16(aOut, c);
    } else {
        for (const char16_t c : aUnits)
            PutU8(aOut, static_cast<std::uint8_t>(c));
    }
}

// The count is in UTF-16 units, not bytes, and must fit its field: at most 255 with one count
// byte, 65535 with two.
void PutHeader(std::string& aOut, const FileString& aText, int aCountBytes)
{
    if (aCountBytes == 1)
        PutU8(aOut, static_cast<std::uint8_t>(aText.units.size()));
    else
        PutU16(aOut, static_cast<std::uint16_t>(aText.units.size()));
    PutU8(aOut, aText.wide ? 1 : 0);
}

} // namespace

void PutFileString(std::string& aOut, const FileString& aText, int aCountBytes)
{
    PutHeader(aOut, aText, aCountBytes);
    PutChars(aOut, aText.units, aText.wide);
}

void RecordWriter::Record(std::uint16_t aId, std::string_view aBody)
{
    std::uint16_t id = aId;
    // Runs once even for an empty body, which still needs its header. A body of 10000 bytes
    // becomes 8224 under aId and 1776 under CONTINUE.
    do {
        const std::size_t part = std::min(aBody.size(), rec::kMaxRecordBody);
        PutU16(mBytes, id);
        PutU16(mBytes, static_cast<std::uint16_t>(part));
        mBytes.append(aBody.substr(0, part));
        aBody.remove_prefix(part);
        id = rec::kContinue;
    } while (!aBody.empty());
}

std::size_t ContinuedRecord::Room() const { return rec::kMaxRecordBody - mSegments.back().size(); }

// Keeps aBytes in one segment, so it must be no longer than 8224 bytes.
void ContinuedRecord::AppendWhole(std::string_view aBytes)
{
    if (aBytes.size() > Room())
        mSegments.emplace_back();
    mSegments.back().append(aBytes);
}

std::pair<std::size_t, std::size_t> ContinuedRecord::AppendString(const FileString& aText, int aCountBytes)
{
    std::string header;
    PutHeader(header, aText, aCountBytes);
    // Keep at least one character with the header, as the header may not end a segment alone.
    const std::size_t unit = aText.wide ? 2 : 1;
    if (header.size() + (aText.units.empty() ? 0 : unit) > Room())
        mSegments.emplace_back();
    // Taken after any new segment is opened, so it is where the header really starts.
    const std::pair<std::size_t, std::size_t> start{mSegments.size() - 1, mSegments.back().size()};
    mSegments.back().append(header);
    std::u16string_view rest = aText.units;
    while (!rest.empty()) {
        // A wide character is never split: a single spare byte stays unused. The new segment
        // repeats the option byte, leaving 8223 bytes, or 4111 wide characters.
        if (Room() < unit) {
            mSegments.emplace_back();
            PutU8(mSegments.back(), aText.wide ? 1 : 0);
        }
        const std::size_t count = std::min(rest.size(), Room() / unit);
        PutChars(mSegments.back(), rest.substr(0, count), aText.wide);
        rest.remove_prefix(count);
    }
    return start;
}

// Follows the breaking rules of AppendString for text that is already 8-bit; each byte is stored
// as one character, with option byte 0.
std::pair<std::size_t, std::size_t> ContinuedRecord::AppendNarrowString(std::string_view aChars, int aCountBytes)
{
    const std::size_t headerSize = static_cast<std::size_t>(aCountBytes) + 1;
    if (headerSize + (aChars.empty() ? 0 : 1) > Room())
        mSegments.emplace_back();
    const std::pair<std::size_t, std::size_t> start{mSegments.size() - 1, mSegments.back().size()};
    if (aCountBytes == 1)
        PutU8(mSegments.back(), static_cast<std::uint8_t>(aChars.size()));
    else
        PutU16(mSegments.back(), static_cast<std::uint16_t>(aChars.size()));
    PutU8(mSegments.back(), 0);
    while (!aChars.empty()) {
        if (Room() == 0) {
            mSegments.emplace_back();
            PutU8(mSegments.back(), 0);
        }
        const std::size_t count = std::min(aChars.size(), Room());
        mSegments.back().append(aChars.substr(0, count));
        aChars.remove_prefix(count);
    }
    return start;
}

void ContinuedRecord::PatchU32(std::size_t aOffset, std::uint32_t aValue)
{
    // Overwrites four bytes in place, so aOffset counts from the start of the first segment's
    // body.
    SetU32At(mSegments.front(), aOffset, aValue);
}

std::vector<std::size_t> ContinuedRecord::WriteTo(RecordWriter& aWriter, std::uint16_t aId) const
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < mSegments.size(); ++i) {
        // Positions are taken before each record header. A string that AppendString placed at {1,
        // 10} therefore starts 4 + 10 bytes after positions[1].
        positions.push_back(aWriter.Position());
        aWriter.Record(i == 0 ? aId : rec::kContinue, mSegments[i]);
    }
    return positions;
}

} // namespace wbs::xls
