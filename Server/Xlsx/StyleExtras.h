#pragma once
// What liborcus 0.17's .xlsx filter does not report of the styles, read by hand from the styles
// part: whether a cell format's text wraps, the horizontal alignments the filter reports as
// general (fill, centred across the selection), and a single underline written without its
// value (<u/>, as libxlsxwriter writes it), which the filter reports as none.

#include "Server/Xlsx/PackageEntries.h"

#include <vector>

namespace wbs::xlsx {

struct XfAlignment {
    bool wrapText = false;
    bool fill = false;
    bool centerAcrossSelection = false;
};

struct StyleExtras {
    std::vector<XfAlignment> cellFormats; // by cell format (cellXfs), in the file's order
    std::vector<bool> singleUnderlines;   // by font, in the file's order
};

// Empty when the package has no styles part. Raises PackageError when the part is damaged or not
// well-formed XML. The part comes from the server's own inflate of it, as the other parts it reads.
StyleExtras ReadStyleExtras(PackageEntries& aPackage);

} // namespace wbs::xlsx
