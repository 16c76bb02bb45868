#pragma once
// A defined name's relative references between this server's grid (65,536 rows, 256 columns) and
// the .xlsx one (1,048,576 rows, 16,384 columns). A name keeps them as seen from A1, so one row up
// is the last row: A65536 here, A1048576 in an .xlsx file. A distance past half the grid counts
// upwards (leftwards), as it does round the grid's edges; absolute parts are left as they are.

#include <string>
#include <string_view>

namespace wbs::xlsx {

// "=Sheet1!A65536" as the .xlsx grid writes it: "=Sheet1!A1048576".
std::string WidenNameDistances(std::string_view aDefinition);

// "=Sheet1!A1048576" from an .xlsx file as this grid takes it: "=Sheet1!A65536".
std::string NarrowNameDistances(std::string_view aDefinition);

} // namespace wbs::xlsx
