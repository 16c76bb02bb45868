#pragma once

// A workbook's Sheets collection.

#include "Source/ExcelUtilities/DispComponent.h"

class TSheet;

class TSheets : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    // The sheet named or numbered by Index (a string stays a name, a number a position).
    // A new TSheet owned by this wrapper; the caller's Index is not touched.
    TSheet* Sheet(const OleVariant& Index);
};
