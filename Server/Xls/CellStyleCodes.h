#pragma once
// The model's cell formats in the file's codes and back: number formats (the built-in ones by
// number, Server/Workbook/BuiltInNumberFormats.h, the others in FORMAT records), alignment and wrapping, border lines,
// underlines. Codes the model has no value for read as the nearest one it has.

#include "Server/Workbook/BuiltInNumberFormats.h"
#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wbs::xls {

// The first number a workbook's own number formats may take; below lie the built-in ones.
constexpr std::uint16_t kFirstCustomFormat = 164;

// The XF's alignment byte: horizontal in bits 0-2, wrap in bit 3, vertical in bits 4-6.
std::uint8_t AlignmentByte(const CellFormat& aFormat);
void ReadAlignment(std::uint8_t aByte, CellFormat& aFormat);

// A border line's style code (0 none, 1 thin, 2 medium ...) from the application's line style
// and weight, and back.
std::uint8_t BorderStyleCode(const BorderLine& aLine);
void ReadBorderStyle(std::uint8_t aCode, BorderLine& aLine);

// The FONT record's underline byte.
std::uint8_t UnderlineCode(std::int32_t anUnderline);
std::int32_t UnderlineFrom(std::uint8_t aCode);

} // namespace wbs::xls
