#pragma once
// Reading a BIFF8 record stream: each record together with the CONTINUE records that follow it,
// and a cursor over that body which crosses the continuation boundaries the way the writer splits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xls {

struct Record {
    std::uint16_t id = 0;
    std::size_t offset = 0;                 // stream position of the record header
    std::vector<std::string_view> segments; // the body, then each CONTINUE body
};

class RecordStream {
public:
    RecordStream(std::string_view aStream, std::size_t aOffset) : mStream(aStream), mPos(aOffset) {}

    // The next record, or false at the end of the stream. Raises FileError for a record cut short.
    bool Next(Record& aRecord);
    std::size_t Position() const { return mPos; }

private:
    std::string_view mStream;
    std::size_t mPos;
};

class RecordCursor {
public:
    explicit RecordCursor(const Record& aRecord);

    // Reads within the current segment take the short way; the rest cross to the next one.
    std::uint8_t U8()
    {
        if (mPos < Current().size())
            return static_cast<std::uint8_t>(Current()[mPos++]);
        return SlowU8();
    }
    std::uint16_t U16()
    {
        if (Current().size() - mPos >= 2) {
            mPos += 2;
            return static_cast<std::uint16_t>(static_cast<std::uint8_t>(Current()[mPos - 2]) |
                                              (static_cast<std::uint8_t>(Current()[mPos - 1]) << 8));
        }
        return SlowU16();
    }
    std::uint32_t U32()
    {
        const std::uint32_t low = U16();
        return low | (static_cast<std::uint32_t>(U16()) << 16);
    }
    double F64();
    void Skip(std::size_t aCount);
    std::size_t Remaining() const;
    // Bytes that must lie in one segment (a token array, for instance).
    std::string_view Bytes(std::size_t aCount);

    // A Unicode string with a 1- or 2-byte character count, as UTF-8. Every string read here is
    // cut to the 32767 characters the writer takes, as Excel cuts longer texts (FormatLimits.h);
    // the whole string is consumed all the same.
    std::string String(int aCountBytes);
    // The characters of a string whose count and option byte were already read.
    std::string Characters(std::size_t aCount, std::uint8_t aOptions);
    // The same characters as a view into the record, consumed, when they are 8-bit ASCII within
    // one segment with no formatting runs; otherwise nothing, and nothing consumed.
    std::optional<std::string_view> AsciiCharacters(std::size_t aCount, std::uint8_t aOptions);

    [[noreturn]] void Fail(const std::string& aWhat) const;

private:
    const Record& mRecord;
    std::size_t mSegment = 0;
    std::size_t mPos = 0;
    std::size_t mTail = 0; // bytes in the segments after the current one

    std::string_view Current() const { return mRecord.segments[mSegment]; }
    bool NextSegment();
    void Need(std::size_t aCount);
    std::uint8_t SlowU8();
    std::uint16_t SlowU16();
};

} // namespace wbs::xls
