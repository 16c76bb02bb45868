// Excel 5.0/95 workbooks (BIFF5), made here by a small generator of their records: read with their
// code page's texts, formats, fills, hidden sheets and the date system, their formulas decoded and
// recalculated as LibreOffice calculates them (one calling a name keeping its result, named as
// dropped), written back as Excel 97-2003; python3-xlrd reads the generated files too, which
// checks the generator itself.

#include "Server/Model/WorkbookDocument.h"
#include "Server/Workbook/CellText.h"
#include "Server/Xls/Biff5Reader.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using xls::PutU16;
using xls::PutU32;
using xls::PutU8;

void PutF64(std::string& anOut, double aValue)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &aValue, sizeof bits);
    PutU32(anOut, static_cast<std::uint32_t>(bits));
    PutU32(anOut, static_cast<std::uint32_t>(bits >> 32));
}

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
        PutU16(body, 0);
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

// A compound file holding the stream under Excel 5.0/95's name, "Book".
std::string Biff5File(std::uint16_t aCodePage, bool aDate1904, const std::vector<Biff5Sheet>& aSheets)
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

std::vector<Biff5Sheet> SampleSheets()
{
    return {
        {"Hidden", true, [](Biff5Stream& aStream) { aStream.Number(0, 0, 1.0); }},
        {"Donn\xE9"
         "es",
         false,
         [](Biff5Stream& aStream) {
             aStream.Label(0, 0, "caf\xE9 \x80");
             aStream.Number(0, 1, 1234.5, 16);
             aStream.Number(0, 2, 45306.0, 17);
             aStream.BoolErr(1, 0, 1, false);
             aStream.BoolErr(1, 1, 0x07, true);
             aStream.BoolErr(1, 2, 0x2B, true);
             aStream.Formula(2, 0, 42.0);
             aStream.Formula(2, 1, std::nullopt, "r\xE9sultat");
         }},
    };
}

TEST(Biff5, ReadsTextsInTheirCodePageWithFormatsSheetsAndTheFormulasResults)
{
    const WorkbookData read = ReadXls(Biff5File(1252, true, SampleSheets()));
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_TRUE(read.sheets[0].hidden);
    EXPECT_EQ(read.sheets[1].name, "Donn\xC3\xA9"
                                   "es");
    EXPECT_TRUE(read.date1904);
    EXPECT_EQ(read.CellAt(1, {0, 0}).value, CellValue(std::string("caf\xC3\xA9 \xE2\x82\xAC")));
    const Cell weight = read.CellAt(1, {0, 1});
    EXPECT_EQ(weight.value, CellValue(1234.5));
    EXPECT_EQ(read.formats.at(weight.format).numberFormat, "#,##0.000 \"kg\"");
    EXPECT_TRUE(read.formats.at(weight.format).hasInterior);
    EXPECT_EQ(read.formats.at(weight.format).interiorColor, 0x0000FFu) << "palette entry 10 is red";
    EXPECT_EQ(read.formats.at(read.CellAt(1, {0, 2}).format).numberFormat, "m/d/yyyy");
    EXPECT_EQ(read.CellAt(1, {1, 0}).value, CellValue(true));
    EXPECT_EQ(read.CellAt(1, {1, 1}).value, CellValue(CellError::Div0));
    EXPECT_EQ(read.CellAt(1, {1, 2}).value, CellValue(CellError::NA));
    EXPECT_EQ(read.CellAt(1, {2, 0}).value, CellValue(42.0));
    EXPECT_EQ(read.CellAt(1, {2, 1}).value, CellValue(std::string("r\xC3\xA9sultat")));
    EXPECT_EQ(read.CellAt(1, {2, 0}).formula, "=2") << "the tokens decoded; the file's result kept until calculated";
    EXPECT_TRUE(read.dropped.Empty());
}

// Cell (B), area and 3-D (C) references with their relative and absolute parts, texts in the code
// page, numbers, operators, functions of a fixed and a varying number of arguments, SUM's short
// form: each formula's text, its value recalculated by us beside LibreOffice's (the file's cached
// results are wrong on purpose); a formula calling a name, not decoded, keeps its result.
TEST(Biff5, FormulasReadAsTheirTreesAndRecalculateAsLibreOfficeCalculatesThem)
{
    using namespace std::string_literals;
    const std::string a1 = "\x44\x00\xC0\x00"s, a2 = "\x44\x01\xC0\x00"s;               // tRef, relative row and column
    const std::string other = "\xFE\xFF"s + std::string(8, '\0') + "\x01\x00\x01\x00"s; // -2: the second sheet
    struct Case {
        std::uint16_t row, column;
        std::string tokens;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 1, a1 + "\x1E\x02\x00\x05"s + "\x5A"s + other + "\x00\x00\x00\x03"s, "=A1*2+Other!$A$1"},
        {1, 1, "\x25\x00\xC0\x02\xC0\x00\x00\x42\x01\x04\x00"s, "=SUM(A1:A3)"},
        {2, 1, a1 + "\x1E\x05\x00\x0D\x17\x04gro\xDF\x17\x05small\x42\x03\x01\x00\x17\x01!\x08"s,
         "=IF(A1>5,\"gro\xC3\x9F\",\"small\")&\"!\""},
        {3, 1,
         "\x3B"s + other + "\x00\xC0\x01\xC0\x00\x00\x19\x10\x00\x00\x1F"s + "\x00\x00\x00\x00\x00\x00\x0C\xC0"s +
             "\x41\x18\x00\x03"s,
         "=SUM(Other!A1:A2)+ABS(-3.5)"},
        {0, 2, "\x25\x00\x00\x02\x00\x00\x00\x42\x01\x05\x00"s + a1 + a2 + "\x1E\x07\x00\x42\x03\x07\x00\x04"s,
         "=AVERAGE($A$1:$A$3)-MAX(A1,A2,7)"},
        {1, 2, a1 + a2 + "\x0E"s, "=A1<>A2"},
        {2, 2, a2 + "\x1E\x00\x00\x06"s, "=A2/0"},
    };
    const std::vector<Biff5Sheet> sheets = {
        {"Data", false,
         [&](Biff5Stream& aStream) {
             for (std::uint16_t row = 0; row < 3; ++row)
                 aStream.Number(row, 0, 10.0 * (row + 1));
             for (const Case& formula : cases)
                 aStream.Formula(formula.row, formula.column, -1.0, {}, formula.tokens);
             aStream.Formula(3, 2, 99.0, {}, "\x23\x01\x00"s + std::string(12, '\0')); // tName
         }},
        {"Other", false,
         [](Biff5Stream& aStream) {
             aStream.Number(0, 0, 7.0);
             aStream.Number(1, 0, 8.0);
         }},
    };
    const std::string file = Biff5File(1252, false, sheets);
    WorkbookData read = ReadXls(file);
    for (const Case& formula : cases)
        EXPECT_EQ(read.CellAt(0, {formula.row, formula.column}).formula, formula.text) << formula.text;
    EXPECT_EQ(read.CellAt(0, {3, 2}).value, CellValue(99.0)) << "a name's formula keeps its cached result";
    EXPECT_EQ(read.dropped.Lines(),
              std::vector<std::string>{"dropped formulas of the Excel 5.0/95 file calling names or other workbooks, or "
                                       "shared (their cells keep their results)"});

    // Ours: the inputs entered again, which recalculates what depends on them.
    WorkbookDocument document(std::move(read), "book");
    for (std::uint16_t row = 0; row < 3; ++row)
        document.Enter(0, {row, 0}, CellInput{10.0 * (row + 1), {}});
    document.Enter(1, {0, 0}, CellInput{7.0, {}});
    std::vector<std::string> ours;
    for (const Case& formula : cases)
        ours.push_back(DisplayText(document.Value(0, {formula.row, formula.column})));
    EXPECT_EQ(ours, (std::vector<std::string>{"27", "60", "gro\xC3\x9F!", "18.5", "0", "TRUE", "#DIV/0!"}));

    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed, or this is Windows, which cannot start the host's";
    const fs::path folder = fs::temp_directory_path() / ("biff5-office-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    test::WriteAll(folder / "formulas.xls", file);
    const test::Outcome outcome = test::RunCommand(
        std::string(test::kOffice) + " --headless --norestore -env:UserInstallation=file://" +
        (folder / "profile").string() + " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
        test::Quoted(folder) + " " + test::Quoted(folder / "formulas.xls"));
    const std::string csv = test::ReadAll(folder / "formulas.csv");
    fs::remove_all(folder);
    ASSERT_FALSE(csv.empty()) << outcome.output;
    std::vector<std::vector<std::string>> shown;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        shown.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            shown.back().push_back(field);
    }
    std::vector<std::string> theirs;
    for (const Case& formula : cases)
        theirs.push_back(formula.row < shown.size() && formula.column < shown[formula.row].size()
                             ? shown[formula.row][formula.column]
                             : "?");
    // LibreOffice shows a Boolean in the General format as 1 or 0.
    std::ranges::replace(ours, std::string("TRUE"), std::string("1"));
    std::ranges::replace(ours, std::string("FALSE"), std::string("0"));
    EXPECT_EQ(ours, theirs) << csv;
}

TEST(Biff5, ReadsTheTextsOfAnotherCodePage)
{
    const WorkbookData read = ReadXls(Biff5File(1251, false, {{"Sheet", false, [](Biff5Stream& aStream) {
                                                                   aStream.Label(0, 0, "\xCF\xF0\xE8\xE2\xE5\xF2");
                                                               }}}));
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(std::string("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")));
    EXPECT_FALSE(read.date1904);
}

TEST(Biff5, IsWrittenBackAsExcel97To2003)
{
    const WorkbookData read = ReadXls(Biff5File(1252, false, SampleSheets()));
    const std::string written = WriteXls(read);
    EXPECT_FALSE(xls::IsBiff5Stream(xls::ReadWorkbookStream(written)));
    const WorkbookData again = ReadXls(written);
    for (const CellAddress cell : {CellAddress{0, 0}, CellAddress{0, 1}, CellAddress{1, 1}, CellAddress{2, 1}})
        EXPECT_EQ(again.CellAt(1, cell).value, read.CellAt(1, cell).value) << cell.row << "," << cell.column;
    EXPECT_TRUE(again.sheets[0].hidden);
}

TEST(Biff5, EveryTruncationIsRefusedWhole)
{
    // Streams cut anywhere, in a container that holds them as they are: each is refused (or, cut
    // in the padding the container adds, read whole); nothing else escapes the reader.
    const std::string stream = xls::ReadWorkbookStream(Biff5File(1252, false, SampleSheets()));
    const std::size_t end = stream.rfind(std::string("\x0A\x00\x00\x00", 4)) + 4;
    std::size_t refused = 0;
    for (std::size_t cut = 8; cut < end; ++cut) {
        try {
            ReadXls(xls::WriteWorkbookCompoundFile(stream.substr(0, cut) + std::string(4096, '\xFF')));
        } catch (const FileError&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, end - 8);
}

TEST(Biff5, XlrdReadsTheGeneratedFiles)
{
    if (!fs::exists(test::kPython) || test::RunCommand(std::string(test::kPython) + " -c 'import xlrd'").status != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    const fs::path file = fs::temp_directory_path() / ("biff5-" + std::to_string(::getpid()) + ".xls");
    test::WriteAll(file, Biff5File(1252, false, SampleSheets()));
    const fs::path script = file.string() + ".py";
    test::WriteAll(script, R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
print("biff", book.biff_version)
sheet = book.sheet_by_index(1)
print("name", sheet.name)
print("cells", sheet.cell_value(0, 0), sheet.cell_value(0, 1), sheet.cell_value(2, 0), sheet.cell_value(2, 1))
)py");
    const test::Outcome outcome =
        test::RunCommand(std::string(test::kPython) + " " + test::Quoted(script) + " " + test::Quoted(file));
    fs::remove(file);
    fs::remove(script);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(outcome.output.find("biff 50") != std::string::npos ||
                outcome.output.find("biff 70") != std::string::npos)
        << "BIFF5 (Excel 5.0) or BIFF7 (Excel 95), which share the format:\n"
        << outcome.output;
    EXPECT_NE(outcome.output.find("name Donn\xC3\xA9"
                                  "es"),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("cells caf\xC3\xA9 \xE2\x82\xAC 1234.5 42.0 r\xC3\xA9sultat"), std::string::npos)
        << outcome.output;
}

} // namespace
} // namespace wbs::test
