#pragma once
// Small builders shared by the .xls suites.

#include "Server/Workbook/WorkbookData.h"

#include <string>

namespace wbs::test {

inline Cell Constant(CellValue aValue, std::uint32_t aFormat = 0) { return Cell{std::move(aValue), "", aFormat}; }

inline Cell Formula(std::string aText, CellValue aCached) { return Cell{std::move(aCached), std::move(aText), 0}; }

inline WorkbookData OneSheet(std::map<CellAddress, Cell> aCells, std::string aName = "Sheet1") {
    WorkbookData workbook;
    SheetData sheet;
    sheet.name = std::move(aName);
    sheet.cells = std::move(aCells);
    workbook.sheets.push_back(std::move(sheet));
    return workbook;
}

// The font and fill a cell shows, whatever the numbering of fonts and formats.
struct ShownFormat {
    Font font;
    bool hasInterior;
    std::uint32_t interiorColor;
    friend bool operator==(const ShownFormat&, const ShownFormat&) = default;
};

inline ShownFormat Shown(const WorkbookData& aWorkbook, const Cell& aCell) {
    const CellFormat& format = aWorkbook.formats.at(aCell.format);
    return ShownFormat{aWorkbook.fonts.at(format.font), format.hasInterior, format.hasInterior ? format.interiorColor : 0};
}

} // namespace wbs::test

#include <ostream>
#include <variant>

namespace wbs {

// Readable values in assertion messages.
inline void PrintTo(const CellValue& aValue, std::ostream* aOut) {
    std::visit([&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) *aOut << "(empty)";
        else if constexpr (std::is_same_v<T, std::string>) *aOut << '"' << v << '"';
        else if constexpr (std::is_same_v<T, bool>) *aOut << (v ? "TRUE" : "FALSE");
        else if constexpr (std::is_same_v<T, CellError>) *aOut << "error " << static_cast<int>(v);
        else *aOut << v;
    }, aValue);
}

inline void PrintTo(const Cell& aCell, std::ostream* aOut) {
    PrintTo(aCell.value, aOut);
    *aOut << " formula '" << aCell.formula << "' format " << aCell.format;
}

inline bool operator==(const Cell& a, const Cell& b) {
    return a.value == b.value && a.formula == b.formula && a.format == b.format;
}

} // namespace wbs
