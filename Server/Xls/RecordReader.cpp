/*
 * Splits a workbook stream into records and decodes their bodies across CONTINUE boundaries.
 * RecordStream::Next gathers a record and its continuations as views into the stream, without
 * copying, and RecordCursor then walks those segments in order. The cursor's position is a
 * segment, an offset in it and a count of the bytes in later segments; the reading methods move
 * all three forward. Damaged input ends in a FileError that names the record and its offset.
 */
#include "Server/Xls/RecordReader.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/FormatLimits.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cstdio>

namespace wbs::xls {
namespace {

// Four digits and the terminator need 5 bytes; the mask keeps the value to four digits.
std::string Hex4(unsigned aValue)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", aValue & 0xFFFF);
    return text;
}

} // namespace

bool RecordStream::Next(Record& aRecord)
{
    if (mPos >= mStream.size())
        return false;
    // Reads one header and body at mPos and moves past both. Each length is checked by subtraction
    // from what is left, so a large length cannot overflow the comparison.
    auto readBody = [&](std::uint16_t& aId) {
        if (mStream.size() - mPos < 4)
            throw FileError("the file is damaged or truncated: a record header at offset " + std::to_string(mPos) +
                            " is cut short");
        aId = GetU16(mStream, mPos);
        const std::size_t length = GetU16(mStream, mPos + 2);
        if (mStream.size() - mPos - 4 < length)
            throw FileError("the file is damaged or truncated: record 0x" + Hex4(aId) + " at offset " +
                            std::to_string(mPos) + " runs past the end of the workbook stream");
        const std::string_view body = mStream.substr(mPos + 4, length);
        mPos += 4 + length;
        return body;
    };
    aRecord.offset = mPos;
    aRecord.segments.clear();
    aRecord.segments.push_back(readBody(aRecord.id));
    // Fewer than four bytes after a record do not fail here; the following call finds them and
    // reports the short header.
    while (mStream.size() - mPos >= 4 && GetU16(mStream, mPos) == rec::kContinue) {
        std::uint16_t id = 0;
        aRecord.segments.push_back(readBody(id));
    }
    return true;
}

void RecordCursor::Fail(const std::string& aWhat) const
{
    throw FileError("the file is damaged: record 0x" + Hex4(mRecord.id) + " at offset " +
                    std::to_string(mRecord.offset) + " " + aWhat);
}

// Keeps a reference to aRecord, which must outlive the cursor and hold at least one segment, as
// RecordStream::Next ensures. With segments of 10, 6 and 4 bytes, mTail starts at 10.
RecordCursor::RecordCursor(const Record& aRecord) : mRecord(aRecord)
{
    for (std::size_t i = 1; i < aRecord.segments.size(); ++i)
        mTail += aRecord.segments[i].size();
}

bool RecordCursor::NextSegment()
{
    if (mSegment + 1 >= mRecord.segments.size())
        return false;
    ++mSegment;
    mPos = 0;
    // The new segment is now the current one, so its bytes leave the tail: 10 becomes 4 on
    // entering the 6-byte segment of a 10, 6, 4 record.
    mTail -= Current().size();
    return true;
}

// Moves to a following segment if this one is used up; fails when the bytes are not there.
void RecordCursor::Need(std::size_t aCount)
{
    // A loop, because a continuation may be empty. After Need(1) succeeds, mPos therefore points
    // at a real byte of the current segment.
    while (mPos >= Current().size() && mSegment + 1 < mRecord.segments.size())
        NextSegment();
    if (Remaining() < aCount)
        Fail("is shorter than its content");
}

std::size_t RecordCursor::Remaining() const { return Current().size() - mPos + mTail; }

std::uint8_t RecordCursor::SlowU8()
{
    Need(1);
    return GetU8(Current(), mPos++);
}

std::uint16_t RecordCursor::SlowU16()
{
    Need(2);
    // Reading byte by byte lets the low byte end one segment and the high byte begin the next.
    const std::uint8_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
}

double RecordCursor::F64()
{
    Need(8);
    if (Current().size() - mPos >= 8) {
        mPos += 8;
        return GetF64(Current(), mPos - 8);
    }
    // The number straddles a boundary, so its bytes are gathered in one piece before decoding.
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>(U8()));
    return GetF64(bytes, 0);
}

void RecordCursor::Skip(std::size_t aCount)
{
    Need(aCount);
    while (aCount > 0) {
        if (mPos >= Current().size())
            NextSegment();
        const std::size_t step = std::min(aCount, Current().size() - mPos);
        mPos += step;
        aCount -= step;
    }
}

std::string_view RecordCursor::Bytes(std::size_t aCount)
{
    Need(aCount);
    // A view cannot span two segments, so content that is present but split fails here.
    if (Current().size() - mPos < aCount)
        Fail("splits a structure across a continuation");
    mPos += aCount;
    return Current().substr(mPos - aCount, aCount);
}

std::string RecordCursor::String(int aCountBytes)
{
    const std::size_t count = aCountBytes == 1 ? U8() : U16();
    return Characters(count, U8());
}

std::optional<std::string_view> RecordCursor::AsciiCharacters(std::size_t aCount, std::uint8_t aOptions)
{
    // 0x01 marks 16-bit characters, 0x04 phonetic data and 0x08 rich text; each needs the full
    // decoding in Characters.
    if ((aOptions & 0x0D) != 0)
        return std::nullopt; // 16-bit, rich text or phonetic data
    if (mPos >= Current().size() && aCount > 0)
        return std::nullopt;
    if (Current().size() - mPos < aCount)
        return std::nullopt;
    const std::string_view chars = Current().substr(mPos, aCount);
    if (!std::all_of(chars.begin(), chars.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::nullopt;
    // Consumes the whole string even when the returned view is cut, so the next read starts after
    // it.
    mPos += aCount;
    return chars.substr(0, kMaxStringLength);
}

std::string RecordCursor::Characters(std::size_t aCount, std::uint8_t aOptions)
{
    // The run count comes before the extension size in the record, so these two reads must keep
    // their order.
    const std::size_t richRuns = (aOptions & 0x08) ? U16() : 0;
    const std::size_t extSize = (aOptions & 0x04) ? U32() : 0;
    bool wide = (aOptions & 0x01) != 0;
    if (!wide && richRuns == 0 && extSize == 0 && Current().size() - mPos >= aCount) {
        // The usual case: 8-bit characters within this segment.
        const std::string_view chars = Current().substr(mPos, aCount);
        mPos += aCount;
        return Latin1ToUtf8(chars.substr(0, kMaxStringLength));
    }
    std::u16string units;
    if (wide)
        units.reserve(aCount);
    // Narrow characters collect in narrow until a 16-bit one appears; from then on everything goes
    // to units. Only one of the two is filled at a time, so their sizes add up to the characters
    // read.
    bool allNarrow = true;
    std::string narrow;
    while (units.size() + narrow.size() < aCount) {
        if (mPos >= Current().size()) {
            // Characters continue in the next segment, which begins with a fresh option byte.
            if (!NextSegment())
                Fail("ends inside a string");
            if (Current().empty())
                continue;
            // Each segment chooses its own width. Of 10 characters, 4 may be 8-bit before the
            // boundary and 6 may be 16-bit after it.
            wide = (GetU8(Current(), mPos++) & 0x01) != 0;
            continue;
        }
        if (wide) {
            if (Current().size() - mPos < 2)
                Fail("splits a character across a continuation");
            if (allNarrow) {
                // Widens the characters already read, so that they stay ahead of the 16-bit ones.
                for (const char c : narrow)
                    units.push_back(static_cast<std::uint8_t>(c));
                narrow.clear();
                allNarrow = false;
            }
            units.push_back(static_cast<char16_t>(GetU16(Current(), mPos)));
            mPos += 2;
        } else if (allNarrow) {
            const std::size_t take = std::min(aCount - narrow.size(), Current().size() - mPos);
            narrow.append(Current().substr(mPos, take));
            mPos += take;
        } else {
            units.push_back(GetU8(Current(), mPos++));
        }
    }
    // Formatting runs, 4 bytes each, and phonetic data follow the characters; skipping them leaves
    // the cursor at the next field.
    Skip(richRuns * 4 + extSize);
    if (allNarrow)
        return Latin1ToUtf8(std::string_view(narrow).substr(0, kMaxStringLength));
    if (units.size() > kMaxStringLength) {
        units.resize(kMaxStringLength);
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF)
            units.pop_back(); // never half a pair
    }
    return Utf16ToUtf8(units);
}

} // namespace wbs::xls
