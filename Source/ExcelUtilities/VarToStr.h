#pragma once

// The text form of a value, as log lines show it: empty for VT_EMPTY and VT_NULL, numbers in
// decimal (floats in the general format with the regional decimal separator), dates in the
// short date format, "True"/"False", texts converted to the ANSI code page. Kinds without a
// text (VT_DISPATCH, VT_UNKNOWN, VT_ERROR, arrays) raise "Invalid variant type cast".

#include "Source/ExcelUtilities/OleVariant.h"

#include <string>

std::string VarToStr(const Variant& aValue);

// The text form for a log line: where VarToStr cannot show the value, the kind's name
// ("Dispatch"), so building a line never fails a call the server completed.
std::string VarToLogStr(const Variant& aValue);

// A BSTR converted to the ANSI code page (a null BSTR is the empty text).
std::string BstrToAnsi(BSTR aText);
