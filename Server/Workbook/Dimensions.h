#pragma once
// Column widths and row heights as a spreadsheet keeps them: whole pixels at 96 DPI.
// A column width is counted in characters of the default font's widest digit (7 pixels) plus
// 5 pixels of padding; a row height in points, 0.75 point to the pixel.

namespace wbs {

constexpr double kMaxColumnWidth = 255; // characters
constexpr double kMaxRowHeight = 409.5; // points

bool IsValidColumnWidth(double aCharacters);
bool IsValidRowHeight(double aPoints);

// The width a column really gets when aCharacters is asked for, in characters (two decimals).
double SnapColumnWidth(double aCharacters);
// The width of a column of aCharacters, in points.
double ColumnWidthPoints(double aCharacters);
// The width in characters (snapped, within the bounds) of a column aPoints wide, padding included.
double ColumnCharactersOfPoints(double aPoints);

// The height a row really gets when aPoints is asked for, in points.
double SnapRowHeight(double aPoints);

} // namespace wbs
