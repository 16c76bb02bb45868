#pragma once
// Formulas between the A1 style the cells keep ("=B2+$A$1") and the R1C1 style FormulaR1C1 reads
// and writes ("=R[1]C[1]+R1C1"), relative to the formula's own cell. R[n] and C[n] are offsets from
// that cell, Rn and Cn absolute rows and columns, R and C alone the cell's own row or column; a
// row or column alone is a whole row or column (R1:R3 is 1:3, C2 is B:B). Texts in quotes, sheet
// names and function names are left as they are.

#include "Server/Workbook/WorkbookData.h"

#include <optional>
#include <string>
#include <string_view>

namespace wbs {

// The formula of aCell in R1C1 style; a text that is not a formula comes back as it is.
std::string R1C1FromA1(std::string_view aFormula, CellAddress aCell);

// The formula in A1 style as it stands in aCell. A reference that would leave the sheet becomes
// #REF!, as the application writes it.
std::string A1FromR1C1(std::string_view aFormula, CellAddress aCell);

} // namespace wbs
