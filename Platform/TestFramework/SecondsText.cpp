#include "Platform/TestFramework/SecondsText.h"

#include <array>
#include <charconv>
#include <cmath>

std::string SecondsText(double aSeconds)
{
    // A clock step can make a duration negative; nothing real lasts longer than the cap, which
    // keeps the text within the buffer.
    constexpr double kLongest = 1e9;
    if (!std::isfinite(aSeconds) || aSeconds < 0.0) {
        aSeconds = 0.0;
    }
    aSeconds = std::fmin(aSeconds, kLongest);
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), aSeconds, std::chars_format::fixed, 3);
    return std::string(buffer.data(), result.ptr);
}

std::string DurationText(double aSeconds) { return SecondsText(aSeconds) + " s"; }
