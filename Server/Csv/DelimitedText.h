#pragma once
// Fields of delimited text (comma-separated values, tab-separated text) as the application
// splits them when it opens such a file:
// - a field that begins with a double quote runs to the next lone quote, "" standing for one
//   quote, separators and line ends inside it kept; what follows the closing quote up to the
//   next separator is added as it is ("ab"c is abc); a quote never closed runs to the end;
// - any other field runs to the next separator or line end, quotes inside it kept;
// - lines end with CR LF, LF or a lone CR; a line end at the very end starts no new row.
//
// Why by hand: the delimited-text parser of liborcus 0.17 refuses a quoted field followed by
// CR LF ("expected a delimiter"), so it cannot read the application's own files, keeps the CR
// of CR LF in the last field of a line and knows no lone CR.

#include <cstdint>
#include <functional>
#include <string_view>

namespace wbs::csv {

// Row and column of a field, 0-based, and its text (a view valid during the call).
using FieldVisitor = std::function<void(std::uint32_t, std::uint32_t, std::string_view)>;

// Calls aVisit for every field that is not empty, in file order. Rows and columns past 2^32 - 1
// stop the walk: aVisit is called no more (the callers' limits are far lower).
void SplitDelimitedText(std::string_view aText, char aSeparator, const FieldVisitor& aVisit);

} // namespace wbs::csv
