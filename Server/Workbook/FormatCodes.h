#pragma once

#include <cstdint>

// The application's constants a cell format is kept in (WorkbookData's CellFormat, BorderLine
// and Font), named once for the file formats that translate them to their own codes.
namespace wbs::xl {

// XlHAlign
inline constexpr std::int32_t kGeneral = 1;
inline constexpr std::int32_t kLeft = -4131;
inline constexpr std::int32_t kCenter = -4108;
inline constexpr std::int32_t kRight = -4152;
inline constexpr std::int32_t kFill = 5;
inline constexpr std::int32_t kJustify = -4130;
inline constexpr std::int32_t kCenterAcrossSelection = 7;
inline constexpr std::int32_t kDistributed = -4117;
// XlVAlign (center, justify and distributed share XlHAlign's values)
inline constexpr std::int32_t kTop = -4160;
inline constexpr std::int32_t kBottom = -4107;

// XlLineStyle
inline constexpr std::int32_t kLineNone = -4142;
inline constexpr std::int32_t kContinuous = 1;
inline constexpr std::int32_t kDash = -4115;
inline constexpr std::int32_t kDot = -4118;
inline constexpr std::int32_t kDouble = -4119;
inline constexpr std::int32_t kDashDot = 4;
inline constexpr std::int32_t kDashDotDot = 5;
inline constexpr std::int32_t kSlantDashDot = 13;
// XlBorderWeight
inline constexpr std::int32_t kHairline = 1;
inline constexpr std::int32_t kThin = 2;
inline constexpr std::int32_t kMedium = -4138;
inline constexpr std::int32_t kThick = 4;

// XlUnderlineStyle
inline constexpr std::int32_t kUnderlineNone = -4142;
inline constexpr std::int32_t kUnderlineSingle = 2;
inline constexpr std::int32_t kUnderlineDouble = -4119;
inline constexpr std::int32_t kUnderlineSingleAccounting = 4;
inline constexpr std::int32_t kUnderlineDoubleAccounting = 5;

} // namespace wbs::xl
