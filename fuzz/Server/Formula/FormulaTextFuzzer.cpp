// libFuzzer target for the formula front end. Each input, after an "=", is a formula as a client
// types it: it must be accepted or refused with FormulaError. An accepted formula's canonical text
// must be accepted again and written back unchanged; anything else (a crash, a sanitizer report,
// another exception, a text that does not read back as itself) is a finding.
//
// When the run is given an empty corpus folder, seeds are put there first: the texts that crashed
// or hung earlier engines, and a few of each construct the grammar knows.

#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace wbs::formula;

const std::vector<std::string> kSheets = {"Sheet1", "Sheet2", "My Sheet", "It's"};

std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds = {
        "$",
        "1+$",
        "SUM($,1)",
        "A:$7",
        "A1 A2",
        "A1:A2 A2:A3",
        "A1:B2:C3",
        "Sheet9!A1",
        "IW1",
        "A65537",
        "R1C1",
        "\"a\"\"b\"",
        "SUM(",
        "1+",
        ")",
        "a1+10",
        "\"a\"=\"A\"",
        "2^3*2",
        "-2^2",
        "2^-1%",
        "SUM(Sheet2:'My Sheet'!A1)",
        "'It''s'!$A$1:B2",
        "Sheet1:Sheet2!A:C",
        "SUM(3:5)",
        "IF(A1,,2)",
        "IFERROR(1/0,\"x\")",
        "EDATE(A1,1)",
        "{1,-2;\"a\",TRUE;#N/A,FALSE}",
        "(A1,B2:C3) D4",
        "INDEX(A1:B9,2):C3",
        "Sheet2!A1:(B2)",
        "1.5E+300*0.5E-300",
        "myFunc(A1)",
        "Sheet2!#REF!",
        "#DIV/0!&#n/a",
        "TRUE()",
        "PI( )",
    };
    std::string sum = "B1";
    for (int i = 1; i < 256; ++i)
        sum += "+B1";
    seeds.push_back(sum);
    seeds.push_back(std::string(60000, '(') + "1" + std::string(60000, ')'));
    return seeds;
}

void WriteSeeds(const std::filesystem::path& aFolder)
{
    int number = 0;
    for (const std::string& seed : Seeds())
        std::ofstream(aFolder / ("seed-" + std::to_string(++number) + ".txt"), std::ios::binary) << seed;
}

[[noreturn]] void Finding(const char* aWhat, const std::string& aText, const std::string& aDetail)
{
    std::fprintf(stderr, "%s\n  text: %s\n  %s\n", aWhat, aText.c_str(), aDetail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* anArgc, char*** anArgv)
{
    for (int i = 1; i < *anArgc; ++i) {
        const std::filesystem::path folder((*anArgv)[i]);
        std::error_code error;
        if ((*anArgv)[i][0] != '-' && std::filesystem::is_directory(folder, error) &&
            std::filesystem::is_empty(folder, error)) {
            WriteSeeds(folder);
            break;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string text = "=" + std::string(reinterpret_cast<const char*>(aData), aSize);
    const ParseContext context{&kSheets};
    AcceptedFormula accepted;
    try {
        accepted = AcceptFormula(text, context);
    } catch (const FormulaError&) {
        return 0;
    }
    try {
        const AcceptedFormula again = AcceptFormula(accepted.text, context);
        if (again.text != accepted.text)
            Finding("the canonical text does not read back as itself", text, accepted.text + " became " + again.text);
    } catch (const FormulaError& e) {
        Finding("the canonical text is refused", text, accepted.text + ": " + e.what());
    }
    return 0;
}
