/*
 * Checks sheet names and makes a file's names acceptable, working in file order.
 * RepairedSheetNames first fills in or cuts a name, then has SheetNameRefusal check it, and only
 * then resolves a clash with names already given. Lengths count UTF-16 units, while comparison
 * works on the UTF-8 bytes.
 */
#include "Server/Xls/SheetNames.h"

#include "Server/Xls/FileError.h"
#include "Server/Xls/FormatLimits.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>

namespace wbs::xls {
namespace {

char Upper(char aCharacter)
{
    // Bytes of multi-byte UTF-8 characters fall outside a to z and stay unchanged, so "é" and "É"
    // count as different.
    return aCharacter >= 'a' && aCharacter <= 'z' ? static_cast<char>(aCharacter - 32) : aCharacter;
}

bool Taken(const std::vector<std::string>& aNames, std::string_view aName)
{
    return std::any_of(aNames.begin(), aNames.end(),
                       [aName](const std::string& aTaken) { return SameSheetName(aTaken, aName); });
}

// At most aUnits UTF-16 units of aName, never half a surrogate pair.
std::string CutToUnits(std::string_view aName, std::size_t aUnits)
{
    // Invalid UTF-8 becomes an empty text here, so the name comes back uncut and SheetNameRefusal
    // then reports it.
    std::u16string units = Utf8ToUtf16(aName).value_or(std::u16string());
    if (units.size() <= aUnits)
        return std::string(aName);
    units.resize(aUnits);
    // Thirty letters and an emoji make 32 units; cutting to 31 leaves a lone high surrogate, which
    // goes too, giving 30.
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
        units.pop_back();
    return Utf16ToUtf8(units);
}

// Names made here avoid both the names of the file and the ones already given.
std::string FreeSheetN(const std::vector<std::string>& aOriginal, const std::vector<std::string>& aGiven)
{
    for (std::size_t number = 1;; ++number) {
        std::string name = "Sheet" + std::to_string(number);
        if (!Taken(aOriginal, name) && !Taken(aGiven, name))
            return name;
    }
}

std::string FreeCopyName(const std::vector<std::string>& aOriginal, const std::vector<std::string>& aGiven,
                         const std::string& aName)
{
    for (std::size_t copy = 2;; ++copy) {
        const std::string suffix = " (" + std::to_string(copy) + ")";
        // The suffix is ASCII, so its bytes equal its units: " (2)" leaves 27 units for the name,
        // " (10)" leaves 26.
        std::string name = CutToUnits(aName, kMaxSheetNameLength - suffix.size()) + suffix;
        if (!Taken(aOriginal, name) && !Taken(aGiven, name))
            return name;
    }
}

} // namespace

std::string SheetNameRefusal(std::string_view aName)
{
    const std::string quoted = "\"" + std::string(aName) + "\"";
    const std::optional<std::u16string> units = Utf8ToUtf16(aName);
    if (!units)
        return "the text of a sheet name is not valid UTF-8";
    if (units->empty() || units->size() > kMaxSheetNameLength)
        return "the sheet name " + quoted + " must have 1 to 31 characters";
    // The length check above must come first, since front() and back() need a non-empty text.
    if (units->find_first_of(u":\\/?*[]") != std::u16string::npos || units->front() == u'\'' || units->back() == u'\'')
        return "the sheet name " + quoted + " contains a character a sheet name may not hold";
    return {};
}

bool SameSheetName(std::string_view aLeft, std::string_view aRight)
{
    return std::equal(aLeft.begin(), aLeft.end(), aRight.begin(), aRight.end(),
                      [](char aFirst, char aSecond) { return Upper(aFirst) == Upper(aSecond); });
}

std::vector<std::string> RepairedSheetNames(const std::vector<std::string>& aNames)
{
    std::vector<std::string> repaired;
    repaired.reserve(aNames.size());
    for (const std::string& original : aNames) {
        std::string name = original.empty() ? FreeSheetN(aNames, repaired) : CutToUnits(original, kMaxSheetNameLength);
        if (const std::string refusal = SheetNameRefusal(name); !refusal.empty())
            throw FileError(refusal);
        // Checked against given names only, as aNames holds this name itself. The copy avoids both
        // lists: "A", "A", "A (2)" become "A", "A (3)", "A (2)".
        if (Taken(repaired, name))
            name = FreeCopyName(aNames, repaired, name);
        repaired.push_back(std::move(name));
    }
    return repaired;
}

} // namespace wbs::xls
