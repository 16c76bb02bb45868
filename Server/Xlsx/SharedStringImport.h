#pragma once
// The shared strings of a package, kept as the workbook's texts: the file's string n is the text
// pool's id held at place n. Formatting runs are read and dropped: a cell keeps the plain text.
// An .xlsx package's texts have their _xHHHH_ forms decoded (DecodedXmlText); an .ods document's
// have none.

#include "Server/Workbook/WorkbookData.h"

#include <orcus/spreadsheet/import_interface.hpp>

#include <string>
#include <vector>

namespace wbs::xlsx {

class SharedStringImport final : public orcus::spreadsheet::iface::import_shared_strings {
public:
    SharedStringImport(TextPool& aTexts, bool aDecodeEscapeForms) : mTexts(aTexts), mDecode(aDecodeEscapeForms) {}
    ~SharedStringImport() override;

    // The pool's id of string n, holding one use; none for an index the file never gave.
    const TextId* Find(std::size_t anIndex) const { return anIndex < mIds.size() ? &mIds[anIndex] : nullptr; }

    std::size_t append(std::string_view aText) override;
    std::size_t add(std::string_view aText) override;
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override
    {}
    void append_segment(std::string_view aText) override { mSegments.append(Decoded(aText)); }
    std::size_t commit_segments() override;

private:
    void MakeRoom();
    std::string_view Decoded(std::string_view aText);

    TextPool& mTexts;
    std::vector<TextId> mIds; // each holds a use until the import ends
    std::string mSegments;
    bool mDecode;
    std::string mScratch; // the last decoded text
};

} // namespace wbs::xlsx
