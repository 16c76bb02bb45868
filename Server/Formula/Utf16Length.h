#pragma once
// The length of a UTF-8 text in UTF-16 units, the characters the application counts.

#include <cstddef>
#include <string_view>

namespace wbs::formula {

constexpr std::size_t Utf16Length(std::string_view aText)
{
    std::size_t units = 0;
    for (const char character : aText) {
        const auto byte = static_cast<unsigned char>(character);
        units += (byte & 0xC0) != 0x80 ? 1 : 0; // one unit per sequence
        units += byte >= 0xF0 ? 1 : 0;          // two beyond the basic plane
    }
    return units;
}

} // namespace wbs::formula
