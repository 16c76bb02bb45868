#pragma once
// The limits of the Excel 97-2003 format, in one place for the writer, which refuses content
// past them, and the reader, which keeps what it reads within them, so that a workbook opened
// from a file can always be saved again. Past each limit the reader either repairs the content
// as Excel does or refuses the file with the writer's own message, as said at each:
//
//   limit                         writer   reader
//   texts: 32767 characters       refuses  repairs: cuts the text (RecordCursor)
//   sheet names: 1-31 characters  refuses  repairs: an empty name becomes "SheetN", a longer one
//                                          is cut; refuses a character a name may not hold
//   sheet names: unique (case)    refuses  repairs: a duplicate gets " (2)", " (3)" ...
//   sheets: 65535                 refuses  refuses
//   cell formats: 4000            refuses  refuses
//   fonts: 65520                  refuses  refuses
//   font names: 1-255 characters  refuses  repairs: an empty name becomes the default "Arial"
//   font sizes: 1-409 points      refuses  repairs: clamps
//   column widths: 0-255          refuses  repairs: clamps (Dimensions.h)
//   row heights: 0-409.5 points   refuses  repairs: clamps (Dimensions.h)

#include <cstddef>
#include <cstdint>

namespace wbs::xls {

constexpr std::size_t kMaxStringLength = 32767; // UTF-16 units
constexpr std::size_t kMaxSheetNameLength = 31; // UTF-16 units
constexpr std::size_t kMaxSheets = 0xFFFF;
constexpr std::uint16_t kMaxCellFormats = 4000; // Excel 97-2003 keeps at most about 4000 formats
constexpr std::size_t kMaxFonts = 0xFFF0;
constexpr std::size_t kMaxFontNameLength = 255;
constexpr double kMinFontSize = 1.0;
constexpr double kMaxFontSize = 409.0;
constexpr double kMaxColumnWidth = 255.0; // characters
constexpr double kMaxRowHeight = 409.5;   // points
constexpr const char* kDefaultFontName = "Arial";

} // namespace wbs::xls
