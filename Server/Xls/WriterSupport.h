#pragma once
// What the parts of the .xls writer share: limits, the refusal, names for messages, BOF bodies.

#include "Server/Formula/ReferenceText.h"
#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/FormatLimits.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/Utf16.h"

#include <string>
#include <string_view>

namespace wbs::xls {

constexpr std::uint16_t kStyleXfCount = 15; // the style formats every workbook starts with

inline std::string CellName(const SheetData& aSheet, CellAddress aAddress)
{
    return aSheet.name + "!" + formula::ColumnLetters(aAddress.column) + std::to_string(aAddress.row + 1);
}

[[noreturn]] inline void Refuse(const std::string& aReason) { throw FileError(aReason); }

inline std::u16string Utf16OrRefuse(std::string_view aText, const std::string& aWhere)
{
    auto units = Utf8ToUtf16(aText);
    if (!units)
        Refuse("the text of " + aWhere + " is not valid UTF-8");
    return std::move(*units);
}

inline std::string BofBody(std::uint16_t aType)
{
    std::string body;
    PutU16(body, rec::kBiff8Version);
    PutU16(body, aType);
    PutU16(body, 0x0DBB); // build
    PutU16(body, 0x07CC); // year
    PutU32(body, 0);
    PutU32(body, 0x00000006); // lowest version to read the file: BIFF8
    return body;
}

inline std::string U16Body(std::uint16_t aValue)
{
    std::string body;
    PutU16(body, aValue);
    return body;
}

} // namespace wbs::xls
