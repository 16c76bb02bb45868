/*
 * Builds and reads each number byte by byte, so the result does not depend on the host's own byte
 * order. The Put functions append to the end of a string, 64-bit values low half first through
 * PutU32, while the Set functions overwrite bytes that must already be there, for fields known
 * only later.
 */
#pragma once
// Little-endian integers and doubles in byte buffers, the byte order of every structure in an
// .xls file. Readers take a position the caller has already checked against the buffer size.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace wbs::xls {

inline void PutU8(std::string& aOut, std::uint8_t aValue) { aOut.push_back(static_cast<char>(aValue)); }

inline void PutU16(std::string& aOut, std::uint16_t aValue)
{
    const char bytes[2] = {static_cast<char>(aValue & 0xFF), static_cast<char>(aValue >> 8)};
    aOut.append(bytes, 2);
}

inline void PutU32(std::string& aOut, std::uint32_t aValue)
{
    const char bytes[4] = {static_cast<char>(aValue & 0xFF), static_cast<char>((aValue >> 8) & 0xFF),
                           static_cast<char>((aValue >> 16) & 0xFF), static_cast<char>(aValue >> 24)};
    aOut.append(bytes, 4);
}

inline void PutF64(std::string& aOut, double aValue)
{
    // The double's bit pattern goes out unchanged, so 1.0 (0x3FF0000000000000) becomes six zero
    // bytes, then F0 3F.
    const auto bits = std::bit_cast<std::uint64_t>(aValue);
    PutU32(aOut, static_cast<std::uint32_t>(bits));
    PutU32(aOut, static_cast<std::uint32_t>(bits >> 32));
}

inline void SetU16At(std::string& aOut, std::size_t aPos, std::uint16_t aValue)
{
    aOut[aPos] = static_cast<char>(aValue & 0xFF);
    aOut[aPos + 1] = static_cast<char>(aValue >> 8);
}

inline void SetU32At(std::string& aOut, std::size_t aPos, std::uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aOut[aPos + static_cast<std::size_t>(i)] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// The cast keeps byte 0xFF at 255; as a signed char it would be -1 and fill the high bits of the
// wider reads.
inline std::uint8_t GetU8(std::string_view aIn, std::size_t aPos) { return static_cast<std::uint8_t>(aIn[aPos]); }

inline std::uint16_t GetU16(std::string_view aIn, std::size_t aPos)
{
    return static_cast<std::uint16_t>(GetU8(aIn, aPos) | (GetU8(aIn, aPos + 1) << 8));
}

inline std::uint32_t GetU32(std::string_view aIn, std::size_t aPos)
{
    return static_cast<std::uint32_t>(GetU16(aIn, aPos)) | (static_cast<std::uint32_t>(GetU16(aIn, aPos + 2)) << 16);
}

inline double GetF64(std::string_view aIn, std::size_t aPos)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    const std::uint64_t bits = GetU32(aIn, aPos) | (static_cast<std::uint64_t>(GetU32(aIn, aPos + 4)) << 32);
    return std::bit_cast<double>(bits);
}

} // namespace wbs::xls
