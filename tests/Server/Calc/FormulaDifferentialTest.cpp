// The engine against LibreOffice: a corpus of formulas (every pair of binary operators for
// precedence, each computed function with typical, edge and error arguments, references to
// another sheet and 3-D references, the range, union and intersection operators) is entered and
// calculated by the workbook document, saved as .xls, recalculated by LibreOffice headless
// (--convert-to csv), and each value compared. Shared formulas come the other way: LibreOffice
// saves columns of our formulas as shared ones, and we read them back.

#include "Server/Model/WorkbookDocument.h"
#include "Server/Workbook/CellText.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordReader.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Support/HostCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOffice = "/usr/bin/soffice";

// Known, deliberate differences: where LibreOffice computes otherwise than the spreadsheet this
// server stands in for, and so than we do. One table; an entry names a formula, or (starting with
// "LibreOffice shows ") what LibreOffice shows for any formula.
std::map<std::string, std::string> KnownDifferences()
{
    std::map<std::string, std::string> known = {
        // LibreOffice counts dates from 1899-12-30 and has no 1900-02-29: its serials before
        // 1900-03-01 are one less; the spreadsheet (and we) keep the 1900 leap-year quirk.
        {"=DATE(1900,2,28)", "serials before 1900-03-01"},
        {"=DATE(1900,1,1)", "serials before 1900-03-01"},
        {"=DAY(60)", "1900-02-29 exists only in the 1900 system"},
        // A circular reference: LibreOffice shows Err:522, the spreadsheet (and we) 0.
        {"LibreOffice shows Err:522", "a circular reference"},
        // Areas that do not meet: the spreadsheet (and we) answer #NULL!, LibreOffice #REF!.
        {"=A1:A2 C1:C2", "an empty intersection"},
        // LibreOffice keeps no Boolean cells: a TRUE read from the file is the number 1 to it.
        {"=COUNT(A1:D5)", "a Boolean cell counts as a number in LibreOffice"},
        {"=ISLOGICAL(D1)", "a Boolean cell is a number in LibreOffice"},
        {"=TYPE(D1)", "a Boolean cell is a number in LibreOffice"},
        {"=CONCATENATE(\"a\",1,TRUE)", "LibreOffice writes TRUE as 1 in a text"},
        // A text typed as an argument of SUM converts in the spreadsheet ("5" is 5).
        {"=SUM(\"5\",TRUE,1)", "LibreOffice refuses the typed text"},
        {"=LARGE(A1:A5,9)", "the spreadsheet answers #NUM! for a k past the count"},
        {"=UPPER(\"straße é\")", "LibreOffice maps ß to the capital sharp s"},
        // LibreOffice's own code for an invalid argument, where the spreadsheet has #NUM!, #VALUE!
        // or #REF!.
        {"LibreOffice shows Err:502", "its invalid-argument error"},
    };
    // Comparing a comparison's result with a number: the spreadsheet orders Booleans after every
    // number (FALSE<4 is FALSE); LibreOffice takes them as 0 and 1.
    for (const char* first : {"=", "<>", "<", ">", "<=", ">="})
        for (const char* second : {"<", ">", "<=", ">="})
            known[std::string("=2") + first + "3" + second + "4"] = "a Boolean compared with a number";
    return known;
}

using Outcome = quillmark::test::CommandOutcome;
using quillmark::test::RunCommand;

// LibreOffice headless converts aFile into aFolder with the filter given ("csv:..." or "xls:..."),
// with its user profile in aProfile; the output takes aFile's name with the filter's extension.
Outcome Convert(const fs::path& aFile, const fs::path& aFolder, const std::string& aFilter, const fs::path& aProfile)
{
    return RunCommand(std::string(kOffice) + " --headless --norestore -env:UserInstallation=file://" +
                      aProfile.string() + " --convert-to '" + aFilter + "' --outdir '" + aFolder.string() + "' '" +
                      aFile.string() + "'");
}

const std::string kCsvFilter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false";

// The corpus's inputs: A1:A5 10..50, B1:B5 one..five, C1:C5 1..5, D1 TRUE; Other!A1:A3 7 8 9.
void EnterInputs(WorkbookDocument& aDocument)
{
    const char* words[] = {"one", "two", "three", "four", "five"};
    for (std::uint32_t row = 0; row < 5; ++row) {
        aDocument.Enter(0, {row, 0}, CellInput{10.0 * (row + 1), {}});
        aDocument.Enter(0, {row, 1}, CellInput{std::string(words[row]), {}});
        aDocument.Enter(0, {row, 2}, CellInput{double(row + 1), {}});
    }
    aDocument.Enter(0, {0, 3}, CellInput{true, {}});
    for (std::uint32_t row = 0; row < 3; ++row)
        aDocument.Enter(1, {row, 0}, CellInput{7.0 + row, {}});
}

WorkbookData CorpusSheets()
{
    WorkbookData data;
    data.AddSheet("Corpus");
    data.AddSheet("Other");
    return data;
}

std::vector<std::vector<std::string>> ReadCsv(const fs::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t at = 0; at < all.size(); ++at) {
        const char c = all[at];
        if (quoted) {
            if (c == '"' && at + 1 < all.size() && all[at + 1] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(field);
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(field);
            field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    return rows;
}

std::vector<std::string> Corpus()
{
    std::vector<std::string> formulas;
    // Every pair of binary operators, so each precedence level meets each other.
    const char* operators[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="};
    for (const char* first : operators)
        for (const char* second : operators)
            formulas.push_back(std::string("=2") + first + "3" + second + "4");
    for (const char* unary : {"=-2^2", "=-A1^2", "=2^-1", "=-50%", "=10%^2", "=-(1+2)*3", "=2^3^2", "=1-2-3", "=8/4/2"})
        formulas.push_back(unary);
    const char* functions[] = {
        // Values and conversions.
        "=\"1\"+1",
        "=TRUE+1",
        "=A10+1",
        "=A10&\"x\"",
        "=\"a\"=\"A\"",
        "=\"a\"<\"B\"",
        "=1<\"a\"",
        "=0.1+0.2=0.3",
        "=1/3&\"\"",
        "=B2*2",
        "=1/0",
        "=A1:A3",
        // Math.
        "=SUM(A1:A5)",
        "=SUM(\"5\",TRUE,1)",
        "=SUM(B1:B5)",
        "=SUMIF(A1:A5,\">15\")",
        "=SUMIF(C1:C5,\"<>2\",A1:A5)",
        "=SUMIF(B1:B5,\"t*\",A1:A5)",
        "=SUMIFS(A1:A5,C1:C5,\">=2\",C1:C5,\"<5\")",
        "=SUMPRODUCT(A1:A5,C1:C5)",
        "=SUMPRODUCT((C1:C5>2)*A1:A5)",
        "=PRODUCT(C1:C5)",
        "=ROUND(2.675,2)",
        "=ROUND(-2.5,0)",
        "=ROUND(1234.5678,-2)",
        "=ROUNDUP(1.201,2)",
        "=ROUNDDOWN(-1.209,2)",
        "=INT(-1.5)",
        "=TRUNC(-1.59,1)",
        "=MOD(-3,2)",
        "=MOD(3,-2)",
        "=MOD(1,0)",
        "=ABS(-2)",
        "=SIGN(-0.1)",
        "=SQRT(16)",
        "=SQRT(-1)",
        "=POWER(2,10)",
        "=EXP(1)",
        "=LN(10)",
        "=LOG(8,2)",
        "=LOG(1000)",
        "=LOG10(0.01)",
        "=LN(0)",
        "=PI()",
        "=RAND()<1",
        "=RANDBETWEEN(3,3)",
        "=CEILING(2.1,0.5)",
        "=FLOOR(2.9,0.5)",
        "=FACT(5)",
        "=FACT(-1)",
        // Statistics.
        "=AVERAGE(A1:A5)",
        "=AVERAGE(B1:B3)",
        "=AVERAGEIF(C1:C5,\">2\",A1:A5)",
        "=AVERAGEIFS(A1:A5,C1:C5,\"<4\",C1:C5,\">1\")",
        "=COUNT(A1:D5)",
        "=COUNTA(A1:D5)",
        "=COUNTBLANK(A1:D10)",
        "=COUNTIF(B1:B5,\"two\")",
        "=COUNTIF(A1:A5,\">=20\")",
        "=COUNTIFS(C1:C5,\">1\",A1:A5,\"<50\")",
        "=MIN(A1:A5)",
        "=MAX(A1:A5)",
        "=MAX(B1:B5)",
        "=MEDIAN(A1:A5)",
        "=MEDIAN(1,2,3,4)",
        "=STDEV(A1:A5)",
        "=STDEVP(A1:A5)",
        "=VAR(A1:A5)",
        "=VARP(A1:A5)",
        "=STDEV(1)",
        "=LARGE(A1:A5,2)",
        "=SMALL(A1:A5,2)",
        "=LARGE(A1:A5,9)",
        "=RANK(30,A1:A5)",
        "=RANK(30,A1:A5,1)",
        "=CORREL(A1:A5,C1:C5)",
        // Logic and information.
        "=IF(A1>5,\"big\",\"small\")",
        "=IF(FALSE,1)",
        "=IF(TRUE,,1)",
        "=AND(TRUE,1,A1:A5)",
        "=OR(FALSE,0)",
        "=NOT(0)",
        "=TRUE()",
        "=FALSE()",
        "=IFERROR(1/0,\"none\")",
        "=IFERROR(A1,0)",
        "=IFNA(NA(),0)",
        "=IFNA(1/0,0)",
        "=ISBLANK(A10)",
        "=ISBLANK(B1)",
        "=ISNUMBER(A1)",
        "=ISTEXT(B1)",
        "=ISLOGICAL(D1)",
        "=ISERROR(1/0)",
        "=ISERR(NA())",
        "=ISNA(NA())",
        "=TYPE(\"a\")",
        "=TYPE(1/0)",
        "=TYPE(D1)",
        // Text.
        "=LEN(\"日本\")",
        "=LEN(B1)",
        "=LEFT(\"日本語\",2)",
        "=LEFT(\"abc\")",
        "=RIGHT(\"abc\",5)",
        "=MID(\"abcdef\",2,3)",
        "=MID(\"abc\",0,1)",
        "=UPPER(\"straße é\")",
        "=LOWER(\"ÀB\")",
        "=PROPER(\"hello wORLD-x\")",
        "=TRIM(\"  a   b  \")",
        "=CONCATENATE(\"a\",1,TRUE)",
        "=TEXT(1234.567,\"#,##0.00\")",
        "=TEXT(0.256,\"0.0%\")",
        "=TEXT(45351,\"yyyy-mm-dd\")",
        "=TEXT(0.75,\"hh:mm:ss\")",
        "=TEXT(12345,\"0.00E+00\")",
        "=VALUE(\"1,234.5\")",
        "=VALUE(\"abc\")",
        "=FIND(\"b\",\"abcb\",3)",
        "=FIND(\"B\",\"abc\")",
        "=SEARCH(\"B?D\",\"abcd\")",
        "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")",
        "=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)",
        "=REPLACE(\"abcdef\",2,3,\"X\")",
        "=REPT(\"ab\",3)",
        "=EXACT(\"a\",\"A\")",
        "=CHAR(65)",
        "=CODE(\"A\")",
        "=\"a\"\"b\"",
        // Lookup.
        "=VLOOKUP(20,A1:B5,2,FALSE)",
        "=VLOOKUP(25,A1:B5,2)",
        "=VLOOKUP(5,A1:B5,2)",
        "=VLOOKUP(20,A1:B5,3,FALSE)",
        "=HLOOKUP(10,A1:C1,3,FALSE)",
        "=MATCH(\"three\",B1:B5,0)",
        "=MATCH(25,A1:A5)",
        "=MATCH(99,A1:A5,0)",
        "=INDEX(A1:C5,3,2)",
        "=SUM(INDEX(A1:C5,0,3))",
        "=INDEX(A1:A5,9)",
        "=CHOOSE(2,\"a\",\"b\")",
        "=CHOOSE(3,\"a\",\"b\")",
        "=ROW()",
        "=ROW(C3)",
        "=COLUMN(D1)",
        "=ROWS(A1:B7)",
        "=COLUMNS(A1:C1)",
        "=SUM(OFFSET(A1,1,0,2,1))",
        "=INDIRECT(\"A\"&2)",
        "=SUM(INDIRECT(\"A1:A3\"))",
        // Dates.
        "=DATE(2024,2,29)",
        "=DATE(2023,14,1)",
        "=DATE(1900,3,1)",
        "=DATE(1900,2,28)",
        "=DATE(1900,1,1)",
        "=YEAR(45351)",
        "=MONTH(45351)",
        "=DAY(45351)",
        "=DAY(60)",
        "=MONTH(60)",
        "=TIME(12,30,0)",
        "=HOUR(0.75)",
        "=MINUTE(0.5104167)",
        "=SECOND(TIME(0,0,59))",
        "=TODAY()=INT(NOW())",
        "=WEEKDAY(45351)",
        "=WEEKDAY(45351,2)",
        "=WEEKDAY(1)",
        "=EDATE(45322,1)",
        "=EOMONTH(44941,1)",
        "=DATEDIF(36585,45351,\"Y\")",
        "=DATEDIF(45292,45351,\"D\")",
        "=DATEDIF(45292,45351,\"M\")",
        // Other sheets, 3-D references.
        "=Other!A1*2",
        "=SUM(Other!A1:A3)",
        "=SUM(Corpus:Other!A1)",
        "=F1",
        "=SUM(Corpus:Other!A1:A3)",
        "=COUNT(Corpus:Other!A1:B3)",
        "=MAX(Corpus:Other!A2)",
        "=AVERAGE(Other:Corpus!A3)",
        "=SUMPRODUCT(Other!A1:A3,C1:C3)",
        // The reference operators: range, union, intersection.
        "=SUM(A1:A3:C2)",
        "=SUM((A1:A2,C1:C2))",
        "=COUNT((A1:A5,B1:B5,C3))",
        "=SUM((A1,C5),A2)",
        "=SUM(A1:C5 A2:B3)",
        "=SUM(A1:C5 B1:B3)",
        "=A1:A5 A3:C3",
        "=A1:A2 C1:C2",
        "=ROWS(A1:C3 B2:D4)",
        "=SUM(Other!A1:A3 Other!A2:B2)",
    };
    formulas.insert(formulas.end(), std::begin(functions), std::end(functions));
    // The corpus stands in column F from F1 down: this one refers to its own cell.
    formulas.push_back("=F" + std::to_string(formulas.size() + 1) + "+1");
    return formulas;
}

bool Agrees(const CellValue& aOurs, const std::string& aTheirs)
{
    if (const double* number = std::get_if<double>(&aOurs)) {
        char* end = nullptr;
        const double theirs = std::strtod(aTheirs.c_str(), &end);
        if (aTheirs.empty() || *end != '\0')
            return false;
        return std::fabs(*number - theirs) <= 1e-9 * std::max(1.0, std::fabs(*number));
    }
    if (const bool* flag = std::get_if<bool>(&aOurs))
        return aTheirs == (*flag ? "TRUE" : "FALSE") || aTheirs == (*flag ? "1" : "0");
    return DisplayText(aOurs) == aTheirs;
}

TEST(FormulaDifferential, LibreOfficeComputesWhatWeComputed)
{
    if (!fs::exists(kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path folder = fs::temp_directory_path() / ("formula-differential-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    WorkbookDocument document(CorpusSheets(), "corpus.xls");
    EnterInputs(document);
    const std::vector<std::string> formulas = Corpus();
    for (std::uint32_t index = 0; index < formulas.size(); ++index)
        document.Enter(0, {index, 5}, CellInput{{}, formulas[index]});

    const fs::path file = folder / "corpus.xls";
    SaveXlsFile(file, document.DataForSaving());
    const Outcome outcome = Convert(file, folder, kCsvFilter, folder / "profile");
    ASSERT_TRUE(fs::exists(folder / "corpus.csv")) << outcome.output;
    const auto rows = ReadCsv(folder / "corpus.csv");

    const auto knownDifferences = KnownDifferences();
    std::size_t agreed = 0;
    std::size_t known = 0;
    std::size_t differed = 0;
    for (std::uint32_t index = 0; index < formulas.size(); ++index) {
        const std::string theirs =
            index < rows.size() && rows[index].size() > 5 ? rows[index][5] : std::string("<none>");
        const CellValue ours = document.Value(0, {index, 5});
        if (Agrees(ours, theirs)) {
            ++agreed;
        } else if (knownDifferences.count(formulas[index]) || knownDifferences.count("LibreOffice shows " + theirs)) {
            ++known;
        } else {
            ++differed;
            ADD_FAILURE() << formulas[index] << ": ours " << DisplayText(ours) << ", LibreOffice " << theirs;
        }
    }
    std::printf("formula differential: %zu formulas, %zu agree, %zu known differences, %zu differ\n", formulas.size(),
                agreed, known, differed);
    fs::remove_all(folder);
}

// Shared formulas: columns of relative formulas (to this sheet, another sheet and a 3-D range,
// mixed with absolute parts) that we write cell by cell and LibreOffice, saving the same workbook
// as .xls, stores as shared formulas (SHRFMLA). Read back, every cell must show its own formula
// and, recalculated by us, the value LibreOffice computed.
TEST(FormulaDifferential, SharedFormulasLibreOfficeWritesReadBackAsEachCellsOwn)
{
    if (!fs::exists(kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path folder = fs::temp_directory_path() / ("formula-shared-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "resaved");

    constexpr std::uint32_t kRows = 12;
    const auto columnOf = [](std::uint32_t aRow) {
        const std::string r = std::to_string(aRow + 1);
        return std::vector<std::string>{"=A" + r + "*2+C" + r,
                                        "=Other!A" + r + "*10+A" + r,
                                        "=SUM(A$1:A" + r + ")",
                                        "=SUM(Corpus:Other!A" + r + ":B" + r + ")",
                                        "=IF(C" + r + ">2,B" + r + ",\"-\")",
                                        "=$A$1+A" + r + "/C$2"};
    };
    constexpr std::uint32_t kFirstColumn = 7; // H
    // Below the corpus's inputs, more rows of them, so that every formula reads an input: entered
    // again after the read, they make us calculate every formula LibreOffice's file holds (its
    // cached results are not ours to compare).
    const auto enterInputs = [](WorkbookDocument& aDocument) {
        EnterInputs(aDocument);
        for (std::uint32_t row = 5; row < kRows; ++row) {
            aDocument.Enter(0, {row, 0}, CellInput{10.0 * (row + 1), {}});
            aDocument.Enter(0, {row, 1}, CellInput{"row " + std::to_string(row + 1), {}});
            aDocument.Enter(0, {row, 2}, CellInput{double(row + 1), {}});
        }
    };
    WorkbookDocument document(CorpusSheets(), "shared.xls");
    enterInputs(document);
    for (std::uint32_t row = 0; row < kRows; ++row) {
        const auto texts = columnOf(row);
        for (std::uint32_t column = 0; column < texts.size(); ++column)
            document.Enter(0, {row, kFirstColumn + column}, CellInput{{}, texts[column]});
    }
    const fs::path file = folder / "shared.xls";
    SaveXlsFile(file, document.DataForSaving());
    const Outcome csv = Convert(file, folder, kCsvFilter, folder / "profile");
    ASSERT_TRUE(fs::exists(folder / "shared.csv")) << csv.output;
    const auto rows = ReadCsv(folder / "shared.csv");
    const Outcome resaved = Convert(file, folder / "resaved", "xls:MS Excel 97", folder / "profile");
    ASSERT_TRUE(fs::exists(folder / "resaved" / "shared.xls")) << resaved.output;

    std::ifstream in(folder / "resaved" / "shared.xls", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stream = xls::ReadWorkbookStream(bytes);
    xls::RecordStream records(stream, 0);
    std::size_t shared = 0;
    std::string sharedColumns; // the first column of each shared formula, by letter
    for (xls::Record record; records.Next(record);) {
        if (record.id != xls::rec::kShrFmla || record.segments.front().size() < 6)
            continue;
        ++shared;
        sharedColumns += static_cast<char>('A' + static_cast<unsigned char>(record.segments.front()[4]) % 26);
    }
    ASSERT_GT(shared, 0u) << "LibreOffice wrote no shared formula: the read below would test nothing";

    WorkbookDocument reread(LoadXlsFile(folder / "resaved" / "shared.xls"), "shared.xls");
    enterInputs(reread);
    for (std::uint32_t row = 0; row < kRows; ++row) {
        const auto texts = columnOf(row);
        for (std::uint32_t column = 0; column < texts.size(); ++column) {
            const CellAddress cell{row, kFirstColumn + column};
            const std::string theirs =
                row < rows.size() && rows[row].size() > cell.column ? rows[row][cell.column] : "<none>";
            EXPECT_TRUE(Agrees(document.Value(0, cell), theirs))
                << texts[column] << ": ours " << DisplayText(document.Value(0, cell)) << ", LibreOffice " << theirs;
            EXPECT_EQ(reread.Formula(0, cell), texts[column]);
            EXPECT_TRUE(Agrees(reread.Value(0, cell), theirs))
                << texts[column] << " read back: ours " << DisplayText(reread.Value(0, cell)) << ", LibreOffice "
                << theirs;
        }
    }
    std::printf("shared formulas: %u cells read back; LibreOffice's file shares %zu of its columns (%s)\n",
                kRows * static_cast<std::uint32_t>(columnOf(0).size()), shared, sharedColumns.c_str());
    fs::remove_all(folder);
}

} // namespace
} // namespace wbs::test
