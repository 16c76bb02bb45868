#pragma once
// Excel 5.0/95 workbook streams (BIFF5) built record by record, for the tests and the fuzz seeds:
// no writer at hand makes them.

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/WriterSupport.h"

#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace wbs::test {

using xls::PutU16;
using xls::PutU32;
using xls::PutF64;
using xls::PutU8;

// The records of one BIFF5 workbook stream, in the order the format wants them.
class Biff5Stream {
public:
    void Record(std::uint16_t anId, const std::string& aBody)
    {
        PutU16(mBytes, anId);
        PutU16(mBytes, static_cast<std::uint16_t>(aBody.size()));
        mBytes += aBody;
    }
    std::size_t Size() const { return mBytes.size(); }
    std::string& Bytes() { return mBytes; }

    void Bof(std::uint16_t aType)
    {
        std::string body;
        PutU16(body, 0x0500);
        PutU16(body, aType);
        PutU16(body, 0x0DBB);
        PutU16(body, 0x07CC);
        Record(0x0809, body);
    }
    void Font(const std::string& aName, std::uint16_t aTwips, bool aBold)
    {
        std::string body;
        PutU16(body, aTwips);
        PutU16(body, 0);
        PutU16(body, 0x7FFF);
        PutU16(body, aBold ? 700 : 400);
        PutU16(body, 0);
        body.append(4, '\0');
        PutU8(body, static_cast<std::uint8_t>(aName.size()));
        Record(0x0031, body + aName);
    }
    void Format(std::uint16_t aNumber, const std::string& aCode)
    {
        std::string body;
        PutU16(body, aNumber);
        PutU8(body, static_cast<std::uint8_t>(aCode.size()));
        Record(0x041E, body + aCode);
    }
    void Xf(bool aStyle, std::uint16_t aNumberFormat, std::uint8_t aPattern, std::uint8_t aColour)
    {
        std::string body;
        PutU16(body, 0);
        PutU16(body, aNumberFormat);
        PutU16(body, aStyle ? 0xFFF5 : 0x0001);
        PutU8(body, 0x20);
        PutU8(body, 0);
        PutU32(body, std::uint32_t{aColour} | (std::uint32_t{aPattern} << 16) | (0x41u << 7));
        PutU32(body, 0);
        Record(0x00E0, body);
    }
    // The stream position of its offset field, to fill in once the sheet's place is known.
    std::size_t BoundSheet(const std::string& aName, bool aHidden)
    {
        std::string body;
        PutU32(body, 0);
        PutU8(body, aHidden ? 1 : 0);
        PutU8(body, 0);
        PutU8(body, static_cast<std::uint8_t>(aName.size()));
        const std::size_t field = mBytes.size() + 4;
        Record(0x0085, body + aName);
        return field;
    }
    void Header(std::string& aBody, std::uint16_t aRow, std::uint16_t aColumn, std::uint16_t anXf)
    {
        PutU16(aBody, aRow);
        PutU16(aBody, aColumn);
        PutU16(aBody, anXf);
    }
    void Label(std::uint16_t aRow, std::uint16_t aColumn, const std::string& aBytes, std::uint16_t anXf = 15)
    {
        std::string body;
        Header(body, aRow, aColumn, anXf);
        PutU16(body, static_cast<std::uint16_t>(aBytes.size()));
        Record(0x0204, body + aBytes);
    }
    void Number(std::uint16_t aRow, std::uint16_t aColumn, double aValue, std::uint16_t anXf = 15)
    {
        std::string body;
        Header(body, aRow, aColumn, anXf);
        PutF64(body, aValue);
        Record(0x0203, body);
    }
    void BoolErr(std::uint16_t aRow, std::uint16_t aColumn, std::uint8_t aValue, bool anError)
    {
        std::string body;
        Header(body, aRow, aColumn, 15);
        PutU8(body, aValue);
        PutU8(body, anError ? 1 : 0);
        Record(0x0205, body);
    }
    // A formula with its cached result: a number, or a text given in a STRING record after it.
    void Formula(std::uint16_t aRow, std::uint16_t aColumn, std::optional<double> aNumber,
                 const std::string& aText = {},
                 const std::string& aTokens = std::string("\x1E\x02\x00", 3)) // tInt 2, whatever the result says
    {
        std::string body;
        Header(body, aRow, aColumn, 15);
        if (aNumber) {
            PutF64(body, *aNumber);
        } else {
            body.append(6, '\0');
            PutU16(body, 0xFFFF);
        }
        // A cell of a shared formula says so in its flags.
        PutU16(body, aTokens.size() == 5 && aTokens[0] == '\x01' ? 0x0008 : 0);
        PutU32(body, 0);
        PutU16(body, static_cast<std::uint16_t>(aTokens.size()));
        Record(0x0006, body + aTokens);
        if (!aNumber) {
            std::string text;
            PutU16(text, static_cast<std::uint16_t>(aText.size()));
            Record(0x0207, text + aText);
        }
    }
    void U16Record(std::uint16_t anId, std::uint16_t aValue)
    {
        std::string body;
        PutU16(body, aValue);
        Record(anId, body);
    }

private:
    std::string mBytes;
};

struct Biff5Sheet {
    std::string name;
    bool hidden = false;
    std::function<void(Biff5Stream&)> cells;
};

inline std::string Biff5Record(std::uint16_t anId, std::string_view aBody)
{
    std::string record;
    PutU16(record, anId);
    PutU16(record, static_cast<std::uint16_t>(aBody.size()));
    return record.append(aBody);
}

// An EXTERNSHEET record: its kind byte (0x01 another workbook, 0x03 a sheet of this one, 0x3A
// the add-in functions), then the name, counted without the kind byte.
inline std::string Biff5ExternSheet(char aKind, std::string_view aName)
{
    return Biff5Record(0x0017, std::string(1, static_cast<char>(aName.size())) + aKind + std::string(aName));
}

// A NAME record: a sheet's own name says its sheet through a 1-based EXTERNSHEET record, or
// else by its 1-based place; a built-in name (flags 0x0020) is a code of one byte.
inline std::string Biff5Name(std::string_view aName, std::string_view aDefinition, std::uint16_t anExternSheet = 0,
                             std::uint16_t aSheetPlace = 0, std::uint16_t aFlags = 0)
{
    std::string body;
    PutU16(body, aFlags);
    PutU8(body, 0);
    PutU8(body, static_cast<std::uint8_t>(aName.size()));
    PutU16(body, static_cast<std::uint16_t>(aDefinition.size()));
    PutU16(body, anExternSheet);
    PutU16(body, aSheetPlace);
    PutU32(body, 0);
    return Biff5Record(0x0018, body + std::string(aName) + std::string(aDefinition));
}

// A compound file holding the stream under Excel 5.0/95's name, "Book". The globals end with an
// EXTERNSHEET of each sheet (3-D references' -1, -2 ...), then aLinkRecords (more EXTERNSHEETs,
// numbered after the sheets', with their EXTERNNAMEs; NAMEs).
inline std::string Biff5File(std::uint16_t aCodePage, bool aDate1904, const std::vector<Biff5Sheet>& aSheets,
                             const std::string& aLinkRecords = {})
{
    Biff5Stream stream;
    stream.Bof(0x0005);
    stream.U16Record(0x0042, aCodePage);
    stream.U16Record(0x0022, aDate1904 ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        stream.Font("Arial", 200, false);
    stream.Font("Courier New", 280, true);
    stream.Format(164, "#,##0.000 \"kg\"");
    for (int i = 0; i < 15; ++i)
        stream.Xf(true, 0, 0, 0);
    stream.Xf(false, 0, 0, 0);    // 15: the default cell format
    stream.Xf(false, 164, 1, 10); // 16: the own number format on a solid red fill
    stream.Xf(false, 14, 0, 0);   // 17: the built-in date format
    std::vector<std::size_t> offsetFields;
    for (const Biff5Sheet& sheet : aSheets)
        offsetFields.push_back(stream.BoundSheet(sheet.name, sheet.hidden));
    // EXTERNCOUNT, then an EXTERNSHEET for each sheet of this workbook (3-D references' -1, -2...).
    std::string count;
    PutU16(count, static_cast<std::uint16_t>(aSheets.size()));
    stream.Record(0x0016, count);
    for (const Biff5Sheet& sheet : aSheets)
        stream.Record(0x0017, std::string(1, static_cast<char>(sheet.name.size() + 1)) + "\x03" + sheet.name);
    stream.Bytes() += aLinkRecords;
    stream.Record(0x000A, {});
    for (std::size_t i = 0; i < aSheets.size(); ++i) {
        xls::SetU32At(stream.Bytes(), offsetFields[i], static_cast<std::uint32_t>(stream.Size()));
        stream.Bof(0x0010);
        aSheets[i].cells(stream);
        stream.Record(0x000A, {});
    }
    std::string file = xls::WriteWorkbookCompoundFile(stream.Bytes());
    const std::string name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    const std::size_t entry = file.rfind(name);
    file.replace(entry, 16, std::string("B\0o\0o\0k\0\0\0\0\0\0\0\0\0", 16));
    xls::SetU16At(file, entry + 64, 10);
    return file;
}

} // namespace wbs::test
