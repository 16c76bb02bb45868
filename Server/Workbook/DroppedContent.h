#pragma once
// The kinds of content a file held that the server does not keep: it reads the cells around
// them and drops them, and says so when the file opens.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wbs {

enum class DroppedKind : std::uint8_t {
    Charts,
    PivotTables,
    Images,
    ConditionalFormats,
    DataValidation,
    Macros,
    CellsOutsideTheSheet, // past 65,536 rows or 256 columns
    Biff5Formulas,         // an Excel 5.0/95 file's formulas and names in forms not read: cells keep their results
    Biff5ExternalFormulas, // ... referring to other workbooks
    Biff8Formulas,         // an Excel 97-2003 file's formulas and names in forms not read: cells keep their results
};

// "charts", "pivot tables", ...: the words a report line uses.
constexpr std::string_view DroppedKindText(DroppedKind aKind)
{
    switch (aKind) {
    case DroppedKind::Charts: return "charts";
    case DroppedKind::PivotTables: return "pivot tables";
    case DroppedKind::Images: return "images";
    case DroppedKind::ConditionalFormats: return "conditional formats";
    case DroppedKind::DataValidation: return "data validation";
    case DroppedKind::Macros: return "macros";
    case DroppedKind::CellsOutsideTheSheet: return "cells past row 65536 or column IV";
    case DroppedKind::Biff5Formulas:
        return "formulas and names of the Excel 5.0/95 file in forms not read (array formulas, tables, built-in names, "
               "another sheet's own names; their cells keep their results)";
    case DroppedKind::Biff5ExternalFormulas:
        return "formulas and names of the Excel 5.0/95 file referring to other workbooks (their cells keep their "
               "results)";
    case DroppedKind::Biff8Formulas:
        return "formulas and names of the Excel 97-2003 file in forms not read (array formulas, tables, built-in "
               "names, another sheet's own names, other workbooks' cells; their cells keep their results)";
    }
    return "content";
}

// Each kind once, in the order first met.
class DroppedContent {
public:
    void Add(DroppedKind aKind)
    {
        for (DroppedKind kind : mKinds)
            if (kind == aKind)
                return;
        mKinds.push_back(aKind);
    }
    bool Empty() const { return mKinds.empty(); }
    const std::vector<DroppedKind>& Kinds() const { return mKinds; }
    // One line per kind: "dropped charts".
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (DroppedKind kind : mKinds)
            lines.push_back("dropped " + std::string(DroppedKindText(kind)));
        return lines;
    }
    friend bool operator==(const DroppedContent&, const DroppedContent&) = default;

private:
    std::vector<DroppedKind> mKinds;
};

} // namespace wbs
