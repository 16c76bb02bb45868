#pragma once
// The package's shared string table, made while the sheets are written: each text of the
// workbook's pool gets the next index at its first cell, so the table holds the texts the cells
// show, once each, in the order they are first shown (as the application writes it). Peers
// expect texts there: the application, LibreOffice and openpyxl write them so, and liborcus
// reads inline strings not at all (the server's reader reads them in a second walk).

#include "Server/Workbook/TextPool.h"
#include "Server/Xlsx/ZipWriter.h"

#include <cstdint>
#include <vector>

namespace wbs::xlsx {

class SharedStrings {
public:
    explicit SharedStrings(const TextPool& aPool) : mPool(aPool), mIndices(aPool.IdLimit(), kNone) {}

    // The table's index of the text, for one more cell showing it.
    std::uint32_t IndexOf(TextId aText)
    {
        ++mUses;
        std::uint32_t& index = mIndices.at(aText);
        if (index == kNone) {
            index = static_cast<std::uint32_t>(mOrder.size());
            mOrder.push_back(aText);
        }
        return index;
    }

    bool Used() const { return mUses != 0; }

    // The part xl/sharedStrings.xml, deflated into anArchive.
    void Write(ZipWriter& anArchive, std::string_view aName) const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    const TextPool& mPool;
    std::vector<std::uint32_t> mIndices; // by TextId
    std::vector<TextId> mOrder;          // by index
    std::uint64_t mUses = 0;
};

} // namespace wbs::xlsx
