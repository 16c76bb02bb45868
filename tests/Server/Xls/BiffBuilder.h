#pragma once
// Workbook streams built record by record, for files no writer at hand produces: shared formulas
// with 3-D references, names as other programs store them, tokens of any depth.

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/WriterSupport.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace wbs::test {

inline std::string BiffBytes(std::initializer_list<int> aBytes)
{
    std::string out;
    for (const int b : aBytes)
        out.push_back(static_cast<char>(b));
    return out;
}

inline std::string BiffRecord(std::uint16_t anId, std::string_view aBody)
{
    std::string record;
    xls::PutU16(record, anId);
    xls::PutU16(record, static_cast<std::uint16_t>(aBody.size()));
    record.append(aBody);
    return record;
}

// A FORMULA record with a numeric cached result, or with none (as python3-xlwt writes formulas).
inline std::string FormulaRecord(std::uint16_t aRow, std::uint16_t aColumn, std::string_view aTokens,
                                 std::optional<double> aResult, std::string_view anExtra = {})
{
    std::string body;
    xls::PutU16(body, aRow);
    xls::PutU16(body, aColumn);
    xls::PutU16(body, 0);
    if (aResult) {
        xls::PutF64(body, *aResult);
    } else {
        body.append(BiffBytes({3, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
    }
    xls::PutU16(body, 0);
    xls::PutU32(body, 0);
    xls::PutU16(body, static_cast<std::uint16_t>(aTokens.size()));
    body.append(aTokens);
    body.append(anExtra);
    return BiffRecord(xls::rec::kFormula, body);
}

// The tokens of a cell that is part of the shared formula whose range begins at aRow, aColumn.
inline std::string SharedPart(std::uint16_t aRow, std::uint16_t aColumn)
{
    std::string tokens(1, '\x01');
    xls::PutU16(tokens, aRow);
    xls::PutU16(tokens, aColumn);
    return tokens;
}

inline std::string SharedFormulaRecord(std::uint16_t aFirstRow, std::uint16_t aLastRow, std::uint8_t aFirstColumn,
                                       std::uint8_t aLastColumn, std::string_view aTokens)
{
    std::string body;
    xls::PutU16(body, aFirstRow);
    xls::PutU16(body, aLastRow);
    xls::PutU8(body, aFirstColumn);
    xls::PutU8(body, aLastColumn);
    xls::PutU8(body, 0);
    xls::PutU8(body, 0);
    xls::PutU16(body, static_cast<std::uint16_t>(aTokens.size()));
    body.append(aTokens);
    return BiffRecord(xls::rec::kShrFmla, body);
}

// A NAME record: a function's name (hidden, as newer functions' names are stored), or a name
// defined by the given tokens, the workbook's or a sheet's own (aSheet: its place, from 1).
inline std::string NameRecord(std::string_view aName, bool anIsFunction, std::string_view aDefinition,
                              std::uint16_t aSheet = 0)
{
    std::string body;
    xls::PutU16(body, anIsFunction ? 0x000B : 0x0000);
    xls::PutU8(body, 0);
    xls::PutU8(body, static_cast<std::uint8_t>(aName.size()));
    xls::PutU16(body, static_cast<std::uint16_t>(aDefinition.size()));
    xls::PutU16(body, 0);
    xls::PutU16(body, aSheet);
    xls::PutU32(body, 0);
    xls::PutU8(body, 0); // Latin-1 characters
    body.append(aName);
    body.append(aDefinition);
    return BiffRecord(xls::rec::kName, body);
}

struct BiffSheet {
    std::string name;
    std::string records; // between the sheet's BOF and EOF
};

// The file: globals with one font, one BOUNDSHEET per sheet and aGlobalRecords (SUPBOOK,
// EXTERNSHEET, NAME ...), then each sheet's substream.
inline std::string BiffWorkbook(const std::vector<BiffSheet>& aSheets, std::string_view aGlobalRecords = {})
{
    std::string globals = BiffRecord(xls::rec::kBof, xls::BofBody(xls::rec::kBofGlobals));
    globals +=
        BiffRecord(xls::rec::kFont,
                   BiffBytes({200, 0, 0, 0, 0xFF, 0x7F, 0x90, 1, 0, 0, 0, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'}));
    std::vector<std::size_t> offsetFields;
    for (const BiffSheet& sheet : aSheets) {
        std::string body(4, '\0');
        xls::PutU8(body, 0);
        xls::PutU8(body, 0);
        xls::PutU8(body, static_cast<std::uint8_t>(sheet.name.size()));
        xls::PutU8(body, 0);
        body.append(sheet.name);
        offsetFields.push_back(globals.size() + 4);
        globals += BiffRecord(xls::rec::kBoundSheet, body);
    }
    globals.append(aGlobalRecords);
    globals += BiffRecord(xls::rec::kEof, {});
    std::string stream = globals;
    for (std::size_t i = 0; i < aSheets.size(); ++i) {
        xls::SetU32At(stream, offsetFields[i], static_cast<std::uint32_t>(stream.size()));
        stream += BiffRecord(xls::rec::kBof, xls::BofBody(xls::rec::kBofWorksheet));
        stream += aSheets[i].records;
        stream += BiffRecord(xls::rec::kEof, {});
    }
    return xls::WriteWorkbookCompoundFile(stream);
}

// SUPBOOK records for this workbook (of aSheetCount sheets) and for add-in functions with their
// EXTERNNAMEs, and an EXTERNSHEET of (SUPBOOK, first sheet, last sheet) entries.
inline std::string LinkRecords(std::uint16_t aSheetCount, const std::vector<std::string>& anAddInNames,
                               const std::vector<std::array<std::uint16_t, 3>>& anEntries)
{
    std::string local;
    xls::PutU16(local, aSheetCount);
    xls::PutU16(local, 0x0401);
    std::string records = BiffRecord(xls::rec::kSupBook, local);
    records += BiffRecord(xls::rec::kSupBook, BiffBytes({1, 0, 1, 0x3A}));
    for (const std::string& name : anAddInNames) {
        std::string body(6, '\0');
        xls::PutU8(body, static_cast<std::uint8_t>(name.size()));
        xls::PutU8(body, 0);
        body.append(name);
        body.append(BiffBytes({2, 0, 0x1C, 0x17}));
        records += BiffRecord(xls::rec::kExternName, body);
    }
    std::string sheets;
    xls::PutU16(sheets, static_cast<std::uint16_t>(anEntries.size()));
    for (const auto& entry : anEntries)
        for (const std::uint16_t field : entry)
            xls::PutU16(sheets, field);
    records += BiffRecord(xls::rec::kExternSheet, sheets);
    return records;
}

} // namespace wbs::test
