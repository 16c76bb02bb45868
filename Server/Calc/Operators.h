#pragma once
// The operators on single values, with the spreadsheet's conversions and error rules: the left
// operand's error wins, texts compare without regard to case, numbers compare at 15 significant
// digits, and numbers sort before texts before FALSE before TRUE.

#include "Server/Formula/SyntaxTree.h"
#include "Server/Workbook/WorkbookData.h"

namespace wbs::calc {

CellValue ApplyUnary(formula::Operator anOperator, const CellValue& anOperand);
// Arithmetic, & and comparisons (not the reference operators).
CellValue ApplyBinary(formula::Operator anOperator, const CellValue& aLeft, const CellValue& aRight);

// Negative, zero or positive; both values are free of errors. Empty reads as 0, "" or FALSE,
// whichever the other side is.
int CompareValues(const CellValue& aLeft, const CellValue& aRight);

// Equal at 15 significant digits.
bool NumbersEqual(double aLeft, double aRight);

} // namespace wbs::calc
