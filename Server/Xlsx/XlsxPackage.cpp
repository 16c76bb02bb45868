/*
 * Rebuilds the library's package into a new archive, entry by entry in the order of its directory.
 * Sheet parts are rewritten with the workbook's cells, other parts are copied, and two are held
 * back: the shared strings, because writing the sheets decides which texts are used, and the
 * workbook part, because the sheets decide whether a calculation on opening is still needed. A
 * missing part or an unreadable archive ends in a PackageError.
 */
#include "Server/Xlsx/XlsxPackage.h"

#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/SharedStrings.h"
#include "Server/Xlsx/SheetPart.h"
#include "Server/Xlsx/ZipDirectory.h"
#include "Server/Xlsx/ZipPart.h"
#include "Server/Xlsx/ZipWriter.h"

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <charconv>

namespace wbs::xlsx {
namespace {

constexpr std::string_view kWorkbookPart = "xl/workbook.xml";
constexpr std::string_view kSharedStringsPart = "xl/sharedStrings.xml";
constexpr std::string_view kSheetPartPrefix = "xl/worksheets/sheet"; // libxlsxwriter numbers them in order from 1

// Edits the text in place; where a searched string is absent, that edit is skipped. The leading
// space belongs to the erased and inserted text, so the neighbouring attributes stay separated.
std::string MendedWorkbookPart(std::string aPart, bool aDate1904, bool aCalculateOnOpening)
{
    constexpr std::string_view calculate = " fullCalcOnLoad=\"1\"";
    if (const auto at = aPart.find(calculate); at != std::string::npos && !aCalculateOnOpening)
        aPart.erase(at, calculate.size());
    // 11 is the length of "<workbookPr", so the new attribute comes right after the element's
    // name.
    if (aDate1904)
        if (const auto at = aPart.find("<workbookPr"); at != std::string::npos)
            aPart.insert(at + 11, " date1904=\"1\"");
    return aPart;
}

// The sheet a part name of libxlsxwriter's stands for ("xl/worksheets/sheet3.xml": 2), if any.
std::optional<std::size_t> SheetOfPart(std::string_view aName)
{
    if (!aName.starts_with(kSheetPartPrefix) || !aName.ends_with(".xml"))
        return std::nullopt;
    // The 4 is the length of ".xml".
    const std::string_view number = aName.substr(kSheetPartPrefix.size(), aName.size() - kSheetPartPrefix.size() - 4);
    std::size_t sheet = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), sheet);
    // The digits must fill the whole gap, so "sheet3a.xml" is no sheet. Zero is refused because
    // subtracting 1 from it would wrap around.
    if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() || sheet == 0)
        return std::nullopt;
    return sheet - 1;
}

std::string Part(const orcus::zip_archive& anArchive, std::string_view aName)
{
    std::optional<std::string> part = ReadPart(anArchive, aName);
    if (!part)
        throw PackageError("the package written has no part " + std::string(aName));
    return std::move(*part);
}

} // namespace

std::string CompletePackage(std::string_view aLibraryPackage, const WorkbookData& aWorkbook,
                            const formula::ParseContext& aContext, const std::vector<std::uint32_t>& aStyles)
{
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(aLibraryPackage.data()),
                                          aLibraryPackage.size());
    orcus::zip_archive library(&stream);
    ZipWriter archive(kPackageCompression);
    SharedStrings strings(aWorkbook.texts);
    SheetPartWriter sheets(aWorkbook, aContext, strings, aStyles);
    std::size_t sheetsWritten = 0;
    bool hasSharedStrings = false;
    try {
        library.load();
        for (const ZipEntry& entry : ReadZipDirectory(aLibraryPackage)) {
            const std::optional<std::size_t> sheet = SheetOfPart(entry.name);
            // A sheet number beyond the workbook's sheets falls through to the last branch and is
            // copied unchanged.
            if (sheet && *sheet < aWorkbook.sheets.size()) {
                sheets.Write(aWorkbook.sheets[*sheet], Part(library, entry.name), entry.name, archive);
                ++sheetsWritten;
            } else if (entry.name == kSharedStringsPart) {
                hasSharedStrings = true; // written once the sheets have used their texts
            } else if (entry.name != kWorkbookPart) {
                archive.Copy(aLibraryPackage, entry);
            }
        }
        // Without this count a sheet whose part was not found would lose its cells silently.
        if (sheetsWritten != aWorkbook.sheets.size())
            throw PackageError("the package written lacks sheet parts");
        // The copied parts that list the package's contents name the string table only if the
        // library wrote one, so it cannot simply be added here.
        if (strings.Used() && !hasSharedStrings)
            throw PackageError("the package written has no part " + std::string(kSharedStringsPart));
        if (hasSharedStrings)
            strings.Write(archive, kSharedStringsPart);
        archive.AddStored(kWorkbookPart, MendedWorkbookPart(Part(library, kWorkbookPart), aWorkbook.date1904,
                                                            sheets.WroteUncalculated()));
    } catch (const orcus::zip_error& error) {
        throw PackageError(std::string("the package written cannot be read back: ") + error.what());
    }
    return archive.Finish();
}

} // namespace wbs::xlsx
