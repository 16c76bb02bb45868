/*
 * Decodes the bytes to UTF-8, lets SplitDelimitedText walk the fields and stores them in sheet 0
 * through PutField. ConvertField decides what a field is, PutField offers formulas to the formula
 * front end, and FormatsByCode turns number format codes into indexes into the workbook's formats.
 * The sheet has to be added before the walk, since the callback writes to it as fields arrive.
 */
#include "Server/Csv/CsvReader.h"

#include "Server/Csv/DelimitedText.h"
#include "Server/Csv/FieldConversion.h"
#include "Server/Csv/TextEncoding.h"
#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Formula/FormulaError.h"

#include <map>

namespace wbs::csv {
namespace {

constexpr std::size_t kMaxSheetName = 31;

// One model format per number format met, all in the default font.
class FormatsByCode {
public:
    explicit FormatsByCode(WorkbookData& aWorkbook) : mWorkbook(aWorkbook) {}

    std::uint32_t FormatOf(std::string_view aCode)
    {
        // A field without a format code shares index 0, and nothing is added to the formats for
        // it.
        if (aCode.empty())
            return 0;
        const auto found = mFormats.find(aCode);
        if (found != mFormats.end())
            return found->second;
        CellFormat format;
        format.numberFormat = std::string(aCode);
        mWorkbook.formats.push_back(format);
        const auto index = static_cast<std::uint32_t>(mWorkbook.formats.size() - 1);
        // The next field with the same code finds this index, so a thousand "0%" fields add one
        // format.
        mFormats.emplace(std::string(aCode), index);
        return index;
    }

private:
    WorkbookData& mWorkbook;
    std::map<std::string, std::uint32_t, std::less<>> mFormats;
};

void PutField(WorkbookData& aWorkbook, FormatsByCode& aFormats, const formula::ParseContext& aContext,
              CellAddress anAddress, std::string_view aField)
{
    ConvertedField converted = ConvertField(aField);
    if (!converted.formula.empty()) {
        try {
            formula::AcceptedFormula accepted = formula::AcceptFormula(converted.formula, aContext);
            aWorkbook.SetFormula(0, anAddress, std::move(accepted.text));
            return;
        } catch (const formula::FormulaError&) {
            // AcceptFormula threw before anything was stored, so the "=..." text goes on to
            // SetCell as a string.
            converted.value = std::move(converted.formula); // kept as the text it was
        }
    }
    aWorkbook.SetCell(0, anAddress, Cell{std::move(converted.value), {}, aFormats.FormatOf(converted.numberFormat)});
}

} // namespace

std::string SheetNameOfFile(std::string_view aFileStem)
{
    std::string name;
    for (const char character : aFileStem) {
        // The limit counts UTF-8 bytes, so the cut can fall inside a character.
        if (name.size() == kMaxSheetName)
            break;
        name.push_back(std::string_view("[]:*?/\\").find(character) == std::string_view::npos ? character : '_');
    }
    // Cut inside a UTF-8 sequence: drop its start.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80 &&
           aFileStem.size() > name.size() && (static_cast<unsigned char>(aFileStem[name.size()]) & 0xC0) == 0x80)
        name.pop_back();
    // Drops a lead byte left without its continuation bytes: 30 ASCII letters and a two-byte
    // character are cut after the lead byte, and 30 letters remain.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0xC0)
        name.pop_back();
    return name.empty() ? "Sheet1" : name;
}

WorkbookData ReadDelimitedText(std::string_view aBytes, char aSeparator, const std::string& aSheetName)
{
    const std::string text = DecodeText(aBytes);
    WorkbookData workbook;
    workbook.AddSheet(aSheetName);
    FormatsByCode formats(workbook);
    const std::vector<std::string> sheetNames{aSheetName};
    // Holds a pointer to sheetNames, which therefore has to live as long as the walk.
    const formula::ParseContext context{&sheetNames};
    bool outside = false;
    SplitDelimitedText(text, aSeparator, [&](std::uint32_t aRow, std::uint32_t aColumn, std::string_view aField) {
        if (aRow >= kMaxRows || aColumn >= kMaxColumns) {
            // The walk goes on, because a later row may again have fields within the column limit.
            outside = true;
            return;
        }
        PutField(workbook, formats, context, CellAddress{aRow, aColumn}, aField);
    });
    if (outside)
        workbook.dropped.Add(DroppedKind::CellsOutsideTheSheet);
    return workbook;
}

} // namespace wbs::csv
