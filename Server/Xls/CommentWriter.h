#pragma once
// Cell comments written as the format keeps them: each comment a drawing object (a text box
// shape in the sheet's drawing, MSODRAWING), its object record (OBJ, a note), its text (TXO with
// the characters and the formatting runs in CONTINUE records) and, after the sheet's objects, the
// NOTE record that ties the box to its cell. The workbook's drawing group (MSODRAWINGGROUP)
// numbers the drawings and their shapes.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/RecordWriter.h"

#include <optional>
#include <vector>

namespace wbs::xls {

// Where one sheet's drawing sits among the workbook's: its number and its first shape's.
struct SheetDrawing {
    std::uint32_t drawingId = 0;
    std::uint32_t firstShapeId = 0;
};

class CommentDrawings {
public:
    // Raises FileError for a sheet with more comments than the format numbers (65,535).
    explicit CommentDrawings(const WorkbookData& aWorkbook);

    // The sheet's drawing, if it has comments.
    std::optional<SheetDrawing> ForSheet(std::size_t aSheet) const { return mSheets.at(aSheet); }

    // MSODRAWINGGROUP in the workbook's globals; nothing when no sheet has comments.
    void WriteGroup(RecordWriter& aWriter) const;

private:
    struct Cluster {
        std::uint32_t drawingId;
        std::uint32_t shapesUsed;
    };
    std::vector<std::optional<SheetDrawing>> mSheets;
    std::vector<Cluster> mClusters; // blocks of 1,024 shape numbers, the first one numbered 1
    std::uint32_t mShapes = 0;
    std::uint32_t mDrawings = 0;
};

// The sheet's comment objects, then its NOTE records: after the cells, before the window.
void WriteComments(RecordWriter& aWriter, const SheetData& aSheet, const SheetDrawing& aDrawing);

} // namespace wbs::xls
