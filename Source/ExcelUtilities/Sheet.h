#pragma once

// One worksheet: its cells and rows as ranges.

#include "Source/ExcelUtilities/DispComponent.h"
#include "Source/ExcelUtilities/PublishedProperties.h"

#include <array>

class TRange;

class TSheet : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    // The cell at the 1-based row and column: Cells(1, 2) is B1. Every call adds a new
    // TRange to this sheet's owned components.
    TRange* Cells(LONG RowIndex, LONG ColumnIndex);
    TRange* Rows();

    static constexpr std::array<TPublishedMethod, 2> PublishedMethods{{{"Cells"}, {"Rows"}}};
};
