#include "Server/Xlsx/XlsxWriter.h"

#include "Server/Formula/ReferenceText.h"
#include "Server/Workbook/BuiltInNumberFormats.h"
#include "Server/Xlsx/NameDistances.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/SheetPart.h"
#include "Server/Xlsx/XlsxCellFormats.h"
#include "Server/Xlsx/XlsxPackage.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

namespace wbs::xlsx {
namespace {

// A private folder for the package and libxlsxwriter's own temporary files, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wbs-xlsx-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw PackageError("no temporary folder could be made for the package");
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

[[noreturn]] void Refuse(const SheetData& aSheet, CellAddress aCell, std::string_view aReason)
{
    RefuseCell(aSheet, aCell, aReason);
}

lxw_color_t ToLxwColour(std::uint32_t aColour)
{
    // 0x00BBGGRR to 0xRRGGBB
    return ((aColour & 0xFF) << 16) | (aColour & 0xFF00) | ((aColour >> 16) & 0xFF);
}

class PackageWriter {
public:
    PackageWriter(const WorkbookData& aWorkbook, const std::filesystem::path& aFolder)
        : mWorkbook(aWorkbook), mFile((aFolder / "book.xlsx").string()), mTemporaries(aFolder.string())
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE; // merged areas are written before their cells
        options.tmpdir = mTemporaries.data();
        mBook = workbook_new_opt(mFile.c_str(), &options);
        if (!mBook)
            throw PackageError("the package could not be started");
        SetDefaultFont();
    }
    ~PackageWriter()
    {
        if (mBook)
            workbook_close(mBook); // after a failure: the half-made package is removed with its folder
    }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    std::string Write()
    {
        for (const SheetData& sheet : mWorkbook.sheets)
            mSheets.push_back(AddSheet(sheet));
        for (std::size_t sheet = 0; sheet < mWorkbook.sheets.size(); ++sheet) {
            WriteSheet(mWorkbook.sheets[sheet], mSheets[sheet]);
            RegisterStyles(mWorkbook.sheets[sheet]);
        }
        std::ranges::replace(mStyles, kUnregistered, 0u); // formats no cell has
        // The library writes the shared string table's part, its content type and relationship
        // only for a workbook with a text: one it is given here, in a cell whose sheet data the
        // server's replaces, as its table is replaced by the server's.
        if (mWorkbook.texts.Count() != 0 && !mSheets.empty() &&
            worksheet_write_string(mSheets.front(), 0, 0, "-", nullptr) != LXW_NO_ERROR)
            throw PackageError("the package's shared strings could not be started");
        WriteNames();
        HideSheets();
        const lxw_error closed = workbook_close(mBook);
        mBook = nullptr;
        if (closed != LXW_NO_ERROR)
            throw PackageError(std::string("the package could not be written: ") + lxw_strerror(closed));
        std::ifstream file(mFile, std::ios::binary | std::ios::ate);
        std::string bytes(file ? static_cast<std::size_t>(file.tellg()) : 0, '\0');
        file.seekg(0);
        if (!file || !file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            throw PackageError("the package could not be read back from its temporary file");
        return CompletePackage(bytes, mWorkbook, mContext, mStyles);
    }

private:
    // libxlsxwriter's default cell format is Calibri 11; the workbook's own default is used instead.
    void SetDefaultFont()
    {
        lxw_format* first = STAILQ_FIRST(mBook->formats);
        const Font& font = mWorkbook.fonts.at(mWorkbook.formats.at(0).font);
        if (first) {
            format_set_font_name(first, font.name.c_str());
            format_set_font_size(first, font.sizePoints);
        }
    }

    lxw_worksheet* AddSheet(const SheetData& aSheet)
    {
        if (workbook_validate_sheet_name(mBook, aSheet.name.c_str()) != LXW_NO_ERROR)
            throw PackageError("the sheet name \"" + aSheet.name + "\" cannot be saved");
        lxw_worksheet* sheet = workbook_add_worksheet(mBook, aSheet.name.c_str());
        if (!sheet)
            throw PackageError("the sheet \"" + aSheet.name + "\" could not be added");
        return sheet;
    }

    // What libxlsxwriter would write for the format is its default format (SetDefaultFont's).
    bool WritesAsDefault(const CellFormat& aFormat, const Font& aFont) const
    {
        const Font& standard = mWorkbook.fonts.at(mWorkbook.formats.at(0).font);
        return aFont.name == standard.name && aFont.sizePoints == standard.sizePoints && !aFont.bold && !aFont.italic &&
               aFont.color == 0 && !aFormat.hasInterior && IsGeneralFormat(aFormat.numberFormat) &&
               !HasLayout(aFormat, aFont);
    }

    // The cell format's libxlsxwriter format, made on first use; none for the default one.
    lxw_format* FormatOf(std::uint32_t anIndex)
    {
        if (anIndex >= mWorkbook.formats.size())
            anIndex = 0;
        if (mFormats.size() < mWorkbook.formats.size()) {
            mFormats.resize(mWorkbook.formats.size(), nullptr);
            mDefaultFormats.resize(mWorkbook.formats.size(), false);
        }
        if (mFormats[anIndex] || mDefaultFormats[anIndex])
            return mFormats[anIndex];
        const CellFormat& cellFormat = mWorkbook.formats[anIndex];
        const Font& font =
            cellFormat.font < mWorkbook.fonts.size() ? mWorkbook.fonts[cellFormat.font] : mWorkbook.fonts.front();
        if (WritesAsDefault(cellFormat, font)) {
            mDefaultFormats[anIndex] = true;
            return nullptr; // the package's default format: no style attribute on every cell
        }
        lxw_format* format = workbook_add_format(mBook);
        format_set_font_name(format, font.name.c_str());
        format_set_font_size(format, font.sizePoints);
        if (font.bold)
            format_set_bold(format);
        if (font.italic)
            format_set_italic(format);
        if (font.color != 0)
            format_set_font_color(format, ToLxwColour(font.color));
        if (cellFormat.hasInterior) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, ToLxwColour(cellFormat.interiorColor));
        }
        if (!IsGeneralFormat(cellFormat.numberFormat))
            format_set_num_format(format, cellFormat.numberFormat.c_str());
        WriteLayout(format, cellFormat, font);
        mFormats[anIndex] = format;
        return format;
    }

    // The package's style index of every format the sheet's cells use, registered with the library
    // (which writes a format in the styles part only once asked for its index).
    void RegisterStyles(const SheetData& aSheet)
    {
        if (mStyles.size() < mWorkbook.formats.size())
            mStyles.resize(mWorkbook.formats.size(), kUnregistered);
        aSheet.cells.VisitByColumns(CellArea::WholeSheet(), [&](CellAddress, const StoredCell& aStored) {
            const std::uint32_t format = aStored.format < mStyles.size() ? aStored.format : 0;
            if (mStyles[format] != kUnregistered)
                return;
            lxw_format* registered = FormatOf(format);
            mStyles[format] = registered ? static_cast<std::uint32_t>(lxw_format_get_xf_index(registered)) : 0;
        });
    }

    // Widths and hidden columns; a hidden column keeps its width, one without a width of its own
    // is hidden at the default one.
    static void WriteColumns(const SheetData& aSheet, lxw_worksheet* aTarget)
    {
        std::map<std::uint32_t, double> columns = aSheet.columnWidths;
        for (const std::uint32_t hidden : aSheet.hiddenColumns)
            columns.emplace(hidden, LXW_DEF_COL_WIDTH);
        for (const auto& [column, width] : columns) {
            lxw_row_col_options options{};
            options.hidden = aSheet.hiddenColumns.contains(column) ? LXW_TRUE : LXW_FALSE;
            const auto at = static_cast<lxw_col_t>(column);
            worksheet_set_column_opt(aTarget, at, at, width, nullptr, &options);
        }
    }

    void WriteSheet(const SheetData& aSheet, lxw_worksheet* aTarget)
    {
        WriteColumns(aSheet, aTarget);
        for (const auto& [cell, comment] : aSheet.comments) {
            lxw_comment_options options{};
            options.author = comment.author.empty() ? nullptr : const_cast<char*>(comment.author.c_str());
            options.visible = comment.visible ? LXW_COMMENT_DISPLAY_VISIBLE : LXW_COMMENT_DISPLAY_DEFAULT;
            if (worksheet_write_comment_opt(aTarget, cell.row, static_cast<lxw_col_t>(cell.column),
                                            comment.text.c_str(), &options) != LXW_NO_ERROR)
                Refuse(aSheet, cell, "its comment cannot be written");
        }
    }

    void WriteNames()
    {
        for (const DefinedName& name : mWorkbook.names) {
            const std::string scoped = name.sheet && *name.sheet < mWorkbook.sheets.size()
                                           ? (formula::SheetNameNeedsQuotes(mWorkbook.sheets[*name.sheet].name)
                                                  ? "'" + mWorkbook.sheets[*name.sheet].name + "'"
                                                  : mWorkbook.sheets[*name.sheet].name) +
                                                 "!" + name.name
                                           : name.name;
            const std::string definition = WidenNameDistances(name.formula);
            if (workbook_define_name(mBook, scoped.c_str(), definition.c_str()) != LXW_NO_ERROR)
                throw PackageError("the defined name \"" + name.name + "\" cannot be saved");
            if (name.hidden)
                HideName(name);
        }
    }

    // The library defines names visible only; its list of them keeps the flag it writes.
    void HideName(const DefinedName& aName)
    {
        const int index = aName.sheet ? static_cast<int>(*aName.sheet) : -1;
        lxw_defined_name* defined = nullptr;
        TAILQ_FOREACH(defined, mBook->defined_names, list_pointers)
        if (defined->index == index && aName.name == defined->name)
            defined->hidden = LXW_TRUE;
    }

    // The first visible sheet is the one shown: the format does not let the active sheet be hidden.
    void HideSheets()
    {
        bool activated = false;
        for (std::size_t sheet = 0; sheet < mWorkbook.sheets.size(); ++sheet) {
            if (!mWorkbook.sheets[sheet].hidden) {
                if (!activated) {
                    worksheet_activate(mSheets[sheet]);
                    activated = true;
                }
                continue;
            }
            worksheet_hide(mSheets[sheet]);
        }
        if (!activated)
            throw PackageError("a workbook must keep at least one sheet visible");
    }

    const WorkbookData& mWorkbook;
    std::string mFile;
    std::string mTemporaries;
    lxw_workbook* mBook = nullptr;
    std::vector<lxw_worksheet*> mSheets;
    std::vector<lxw_format*> mFormats;
    std::vector<bool> mDefaultFormats;               // formats written as the package's default one
    std::vector<std::uint32_t> mStyles; // by format: the package's style index, 0 for the default
    static constexpr std::uint32_t kUnregistered = 0xFFFFFFFF;
    std::vector<std::string> mSheetNames = SheetNames(mWorkbook);
    formula::ParseContext mContext{&mSheetNames};

    static std::vector<std::string> SheetNames(const WorkbookData& aWorkbook)
    {
        std::vector<std::string> names;
        for (const SheetData& sheet : aWorkbook.sheets)
            names.push_back(sheet.name);
        return names;
    }
};

} // namespace

std::string WriteXlsx(const WorkbookData& aWorkbook)
{
    TemporaryFolder folder;
    PackageWriter writer(aWorkbook, folder.Path());
    return writer.Write();
}

} // namespace wbs::xlsx
