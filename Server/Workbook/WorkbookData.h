#pragma once
// The stored content of a workbook, as the file formats read and write it and the object model
// edits it. Plain data: no formula engine, no COM. Texts are UTF-8.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace wbs {

// Excel's cell error values, by their BIFF error code.
enum class CellError : std::uint8_t {
    Null = 0x00,   // #NULL!
    Div0 = 0x07,   // #DIV/0!
    Value = 0x0F,  // #VALUE!
    Ref = 0x17,    // #REF!
    Name = 0x1D,   // #NAME?
    Num = 0x24,    // #NUM!
    NA = 0x2A,     // #N/A
};

// A cell's value: empty, a number, a text, a Boolean or an error.
using CellValue = std::variant<std::monostate, double, std::string, bool, CellError>;

struct Cell {
    CellValue value;         // the constant, or the formula's cached result
    std::string formula;     // "" for a constant; otherwise the formula as typed, "=A1+10"
    std::uint32_t format = 0; // index into WorkbookData::formats; 0 is the default format
};

// Rows and columns are 0-based here (A1 is row 0, column 0).
struct CellAddress {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    friend auto operator<=>(const CellAddress&, const CellAddress&) = default;
};

constexpr std::uint32_t kMaxRows = 65536;   // the limits of the Excel 97-2003 format
constexpr std::uint32_t kMaxColumns = 256;

// Colours are 0x00BBGGRR: red in the lowest byte.
struct Font {
    std::string name = "Arial";
    double sizePoints = 10.0;
    bool bold = false;
    bool italic = false;
    std::uint32_t color = 0x000000;
    friend bool operator==(const Font&, const Font&) = default;
};

struct CellFormat {
    std::uint32_t font = 0;            // index into WorkbookData::fonts
    bool hasInterior = false;          // false: no fill
    std::uint32_t interiorColor = 0xFFFFFF;
    friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

struct SheetData {
    std::string name;
    std::map<CellAddress, Cell> cells;             // only cells that hold a value, a formula or a format
    std::map<std::uint32_t, double> columnWidths;  // column -> width in characters of the default font
    std::map<std::uint32_t, double> rowHeights;    // row -> height in points
};

struct WorkbookData {
    std::vector<SheetData> sheets;
    std::vector<Font> fonts{Font{}};               // fonts[0] is the default font
    std::vector<CellFormat> formats{CellFormat{}}; // formats[0] is the default format
};

// Excel's defaults for a workbook in the default font (Arial 10 at 96 DPI).
constexpr double kDefaultColumnWidth = 8.43;  // characters
constexpr double kDefaultRowHeight = 12.75;   // points

} // namespace wbs
