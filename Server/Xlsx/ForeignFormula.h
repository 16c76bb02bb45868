#pragma once
// Formula texts of the package formats, to and from the text the formula front end reads.
// .xlsx stores "SUM(A1:A2)" without "=", and newer functions under a prefix ("_xlfn.CONCAT");
// .ods stores "of:=SUM([.A1:.A2])", references in brackets and ";" between arguments.

#include "Server/Formula/SyntaxTree.h"

#include <string>
#include <string_view>

namespace wbs::xlsx {

// "=SUM(A1:A2)" from an .xlsx formula, its function prefixes dropped.
std::string FromXlsxFormula(std::string_view aFormula);

// "=SUM(A1:A2)" from an .ods formula ("of:=SUM([.A1:.A2])").
std::string FromOdsFormula(std::string_view aFormula);

// The .xlsx text of a tree, without "=": functions newer than the .xlsx format's first version
// get the "_xlfn." prefix the application expects.
std::string ToXlsxFormula(const formula::SyntaxTree& aTree);

} // namespace wbs::xlsx
