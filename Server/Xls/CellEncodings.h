#pragma once
// How the sheet records of both file generations (BIFF5 and BIFF8) encode a cell's number and
// error: one reading for both readers.

#include "Server/Workbook/CellValue.h"

#include <bit>
#include <cstdint>

namespace wbs::xls {

// An RK value: a 30-bit integer or the high bits of a double, either possibly divided by 100.
inline double RkValue(std::uint32_t aRk)
{
    double value = 0;
    if (aRk & 0x02)
        value = static_cast<double>(static_cast<std::int32_t>(aRk) >> 2);
    else
        value = std::bit_cast<double>(static_cast<std::uint64_t>(aRk & 0xFFFFFFFC) << 32);
    return (aRk & 0x01) ? value / 100.0 : value;
}

// Any other code (0x2B #GETTING_DATA among them) reads as #N/A, as LibreOffice reads it.
inline CellError ErrorValue(std::uint8_t aCode)
{
    switch (aCode) {
    case 0x00:
    case 0x07:
    case 0x0F:
    case 0x17:
    case 0x1D:
    case 0x24:
    case 0x2A: return static_cast<CellError>(aCode);
    default: return CellError::NA;
    }
}

} // namespace wbs::xls
