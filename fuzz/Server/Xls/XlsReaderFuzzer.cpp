// libFuzzer target for ReadXls. Each input is read twice: as a whole file, and as the workbook
// stream inside a well-formed compound file, so that mutations reach the records without first
// having to rebuild a valid container. Either read must return a workbook or raise FileError;
// anything else (a crash, a sanitizer report, another exception) is a finding.
//
// When the run is given an empty corpus folder, the writer's own files are put there first as
// seeds: a few workbooks covering the record kinds the reader knows.

#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/Biff5Builder.h"
#include "tests/Server/Xls/BiffBuilder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace wbs;

std::vector<WorkbookData> SeedWorkbooks()
{
    std::vector<WorkbookData> seeds;
    WorkbookData values;
    values.AddSheet("Sheet1");
    values.SetCell(0, {0, 0}, Cell{10.0, "", 0});
    values.SetCell(0, {0, 1}, Cell{0.1, "", 0});
    values.SetCell(0, {1, 0}, Cell{std::string("text \xC3\xA9"), "", 0});
    values.SetCell(0, {1, 1}, Cell{true, "", 0});
    values.SetCell(0, {2, 0}, Cell{CellError::Div0, "", 0});
    values.Put(0, {2, 1}, StoredCell::Blank(0));
    seeds.push_back(values);

    WorkbookData formulas = values;
    formulas.SetCell(0, {3, 0}, Cell{20.0, "=A1+10", 0});
    formulas.SetCell(0, {3, 1}, Cell{std::string("ab"), "=CONCATENATE(\"a\",\"b\")", 0});
    formulas.SetCell(0, {4, 0}, Cell{5.0, "=SUM(A1:B2)*-2^2%", 0});
    formulas.SetCell(0, {4, 1}, Cell{7.0, "=IF(Other!A1>1,ROUND(1.5,0),Other!$B$2:C3)", 0});
    formulas.SetCell(0, {5, 0}, Cell{5.0, "=IFERROR(1/0,5)", 0});                 // a newer function, by its NAME
    formulas.SetCell(0, {5, 1}, Cell{5.0, "=EDATE(A1,1)+SUM({1,2;3,\"a\"})", 0}); // an add-in; an array's values
    formulas.SetCell(0, {6, 0}, Cell{5.0, "=CHOOSE(2,A1,(A1:B2,B3) B1,rate)", 0});
    formulas.SetCell(0, {6, 1}, Cell{5.0, "=SUM(Sheet1:Other!A:A,Other!3:3)+myFunc()", 0});
    formulas.SetCell(formulas.AddSheet("Other"), {0, 0}, Cell{1.0, "", 0});
    seeds.push_back(formulas);

    WorkbookData formats = values;
    formats.fonts.push_back(Font{"Courier New", 14.0, true, true, 0x0000FF});
    formats.formats.push_back(CellFormat{1, true, 0x123456});
    formats.SetFormat(0, {0, 0}, 1);
    formats.sheets[0].columnWidths[0] = 200.0;
    formats.sheets[0].rowHeights[1] = 60.0;
    seeds.push_back(formats);
    return seeds;
}

// A shared formula, which the writer never makes: =Other!A1*10+B1 filled down A1:A3.
std::string SharedFormulaFile()
{
    using namespace wbs::test;
    std::string records;
    for (std::uint16_t row = 0; row < 3; ++row) {
        records += FormulaRecord(row, 0, SharedPart(0, 0), 1.0);
        if (row == 0)
            records += SharedFormulaRecord(
                0, 2, 0, 0, BiffBytes({0x5A, 0, 0, 0, 0, 0, 0xC0, 0x1E, 10, 0, 0x05, 0x4C, 0, 0, 1, 0xC0, 0x03}));
    }
    return BiffWorkbook({{"Sheet1", records}, {"Other", ""}},
                        LinkRecords(2, {"EDATE"}, {{0, 1, 1}, {1, 0xFFFE, 0xFFFE}}));
}

// Names of one text in two scopes, the workbook's and each sheet's own, called from both sheets,
// and a name of a sheet the file lacks called by another name.
std::string ScopedNamesFile()
{
    using namespace wbs::test;
    std::string names = NameRecord("Rate", false, BiffBytes({0x1E, 1, 0}));
    names += NameRecord("Rate", false, BiffBytes({0x1E, 2, 0}), 1);
    names += NameRecord("Rate", false, BiffBytes({0x1E, 3, 0}), 2);
    names += NameRecord("Lost", false, BiffBytes({0x1E, 4, 0}), 9);
    names += NameRecord("Caller", false, BiffBytes({0x43, 4, 0, 0, 0}));
    std::string records;
    for (std::uint16_t number = 1; number <= 5; ++number)
        records += FormulaRecord(number, 0, BiffBytes({0x43, number, 0, 0, 0}), 1.0);
    return BiffWorkbook({{"Sheet1", records}, {"Other", records}}, names);
}

// An Excel 5.0/95 file with what its formulas point through: a sheet's own name and the
// workbook's (=Rate*A1, where Rate is Sheet1!$A$1*2), an add-in's function, another workbook's
// sheet, and a shared formula (=A1*Rate filled down B1:B2).
std::string Biff5NamesFile()
{
    using namespace wbs::test;
    using namespace std::string_literals;
    const std::string rate = "\x3A\xFF\xFF"s + std::string(8, '\0') + "\x00\x00\x00\x00\x00\x00\x00"s +
                             "\x1E\x02\x00\x05"s;
    const std::string name = "\x43\x01\x00"s + std::string(12, '\0');
    std::string links = Biff5ExternSheet('\x01', "\x01Other.xls\x03Sheet1"s) + Biff5ExternSheet('\x3A', "");
    links += Biff5Record(0x0023, std::string(6, '\0') + "\x05"s + "EDATE");
    links += Biff5Name("Rate", rate) + Biff5Name("Local", "\x1E\x05\x00"s, 1) + Biff5Name("\x06"s, rate, 1, 1, 0x20);
    return Biff5File(1252, false, {{"Sheet1", false, [&](Biff5Stream& aStream) {
                                        aStream.Number(0, 0, 4.0);
                                        aStream.Formula(0, 1, 1.0, {}, "\x01\x00\x00\x01\x00"s);
                                        std::string shared = BiffBytes({0, 0, 1, 0, 1, 1, 0, 0, 20, 0});
                                        aStream.Record(0x04BC, shared + "\x2C\x00\xC0\xFF"s + name + "\x05"s);
                                        aStream.Formula(1, 1, 1.0, {}, "\x01\x00\x00\x01\x00"s);
                                        aStream.Formula(2, 1, 1.0, {}, name + "\x44\x00\xC0\x00\x05"s);
                                        aStream.Formula(3, 1, 1.0, {}, "\x5A\x03\x00"s + std::string(12, '\0') +
                                                                           "\x00\x00\x00"s);
                                    }}},
                     links);
}

void WriteSeeds(const std::filesystem::path& aFolder)
{
    int number = 0;
    for (const WorkbookData& workbook : SeedWorkbooks()) {
        std::ofstream(aFolder / ("seed-" + std::to_string(++number) + ".xls"), std::ios::binary) << WriteXls(workbook);
    }
    std::ofstream(aFolder / ("seed-" + std::to_string(++number) + ".xls"), std::ios::binary) << SharedFormulaFile();
    std::ofstream(aFolder / ("seed-" + std::to_string(++number) + ".xls"), std::ios::binary) << Biff5NamesFile();
    std::ofstream(aFolder / ("seed-" + std::to_string(++number) + ".xls"), std::ios::binary) << ScopedNamesFile();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv)
{
    for (int i = 1; i < *aArgc; ++i) {
        const std::filesystem::path folder((*aArgv)[i]);
        std::error_code error;
        if ((*aArgv)[i][0] != '-' && std::filesystem::is_directory(folder, error) &&
            std::filesystem::is_empty(folder, error)) {
            WriteSeeds(folder);
            break;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(aData), aSize);
    try {
        ReadXls(bytes);
    } catch (const FileError&) {
    }
    try {
        ReadXls(xls::WriteWorkbookCompoundFile(bytes));
    } catch (const FileError&) {
    }
    return 0;
}
