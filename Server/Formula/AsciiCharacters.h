#pragma once
// Character classes of formula text, for ASCII only and independent of the C locale: formulas
// are read the same way whatever locale the client's process runs in.

namespace wbs::formula {

constexpr bool IsDigit(char aCharacter) { return aCharacter >= '0' && aCharacter <= '9'; }

constexpr bool IsAsciiLetter(char aCharacter)
{
    return (aCharacter >= 'A' && aCharacter <= 'Z') || (aCharacter >= 'a' && aCharacter <= 'z');
}

constexpr char UpperAscii(char aCharacter)
{
    return aCharacter >= 'a' && aCharacter <= 'z' ? static_cast<char>(aCharacter - 'a' + 'A') : aCharacter;
}

} // namespace wbs::formula
