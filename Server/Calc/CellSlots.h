#pragma once
// One 32-bit slot per cell of every sheet, allocated by pages of 256 rows of one column as they
// are first written: finding a cell's slot is three array lookups, and a sheet costs what its
// used columns and row blocks cost.

#include "Server/Workbook/WorkbookData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace wbs::calc {

class CellSlots {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    std::uint32_t Get(std::uint32_t aSheet, CellAddress aCell) const
    {
        if (aSheet >= mSheets.size() || aCell.column >= mSheets[aSheet].size())
            return kNone;
        const auto& pages = mSheets[aSheet][aCell.column];
        const std::uint32_t page = aCell.row / kPageRows;
        if (page >= pages.size() || !pages[page])
            return kNone;
        return (*pages[page])[aCell.row % kPageRows];
    }

    std::uint32_t& Slot(std::uint32_t aSheet, CellAddress aCell)
    {
        if (aSheet >= mSheets.size())
            mSheets.resize(aSheet + 1);
        auto& columns = mSheets[aSheet];
        if (aCell.column >= columns.size())
            columns.resize(aCell.column + 1);
        auto& pages = columns[aCell.column];
        const std::uint32_t page = aCell.row / kPageRows;
        if (page >= pages.size())
            pages.resize(page + 1);
        if (!pages[page]) {
            pages[page] = std::make_unique<Page>();
            pages[page]->fill(kNone);
        }
        return (*pages[page])[aCell.row % kPageRows];
    }

private:
    static constexpr std::uint32_t kPageRows = 256;
    using Page = std::array<std::uint32_t, kPageRows>;
    std::vector<std::vector<std::vector<std::unique_ptr<Page>>>> mSheets; // sheet, column, page
};

} // namespace wbs::calc
