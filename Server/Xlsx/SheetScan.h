#pragma once
// What an .xlsx worksheet part holds that liborcus 0.17's filter does not report or reads wrong,
// found in one scan of the part's tags (a SAX walk of every cell would cost the open of a large
// sheet a good part of its time):
// - hidden rows and columns, and the rows whose height is not one of their own (no customHeight:
//   the application works it out, as the .xls reader keeps only set heights);
// - the numbers liborcus's own parser reads wrong: it drops an exponent of three digits past 308
//   ("-1E+999" reads as -1, "1e999" as 1), reads some numbers below 1e-307 as 0 ("2.5E-308") and
//   rounds numbers of more than 15 digits or with an exponent to a neighbour of the right double
//   now and then ("-97570.19231092371", "1e30"). The text of every number but a plain one of at
//   most 15 digits is read again here, correctly rounded; one past the largest double is an
//   infinity, which the workbook stores as #NUM!;
// - whether cells of type inlineStr or e are there (XlsxParts then walks the part for them), and
//   whether data validation and conditional formats are, which the server drops.

#include "Server/Workbook/CellValue.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace wbs::xlsx {

struct RowsAndColumns {
    std::set<std::uint32_t> hiddenRows;
    std::set<std::uint32_t> hiddenColumns;
    std::set<std::uint32_t> workedOutHeightRows; // a height given without customHeight
};

struct SheetScan {
    RowsAndColumns rowsAndColumns;
    // The numbers of cells (values and formulas' cached results) whose text liborcus's parser may
    // read otherwise, in the order of the part, with the value the text stands for.
    std::vector<std::pair<CellAddress, double>> numbers;
    bool inlineOrErrorCells = false;
    bool dataValidation = false;
    bool conditionalFormats = false;
};

// Rows, columns and cells past the workbook's sheet are left out.
SheetScan ScanSheetPart(std::string_view aSheetPart);

// The value a cell's number text stands for, correctly rounded: an infinity past the largest
// double, zero below the smallest; none for a text that is not a number as a whole. Exposed for
// the tests.
std::optional<double> NumberOfText(std::string_view aText);

// Whether liborcus reads aText exactly, so that it need not be read again: a sign, at most 15
// digits, at most 22 of them after the point, no exponent (two million such texts, drawn at random,
// all read as std::from_chars reads them).
bool LiborcusReadsExactly(std::string_view aText);

} // namespace wbs::xlsx
