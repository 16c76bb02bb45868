#pragma once
// Formulas as the file stores them: BIFF8 parsed-expression tokens in reverse Polish order,
// converted from and to the typed text form "=SUM(A1:B2)*2" (English function names, A1 style).

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wbs::xls {

// Why a formula text cannot be encoded; the caller adds the cell.
class FormulaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What 3-D references and add-in function names point to by position; the writer stores it in
// the SUPBOOK, EXTERNNAME and EXTERNSHEET records. Sheet ranges (first sheet, last sheet) refer
// to this workbook; add-in names stand for functions the built-in table does not know.
class ExternSheets {
public:
    static constexpr std::uint16_t kAddInSheets = 0xFFFE; // the sheet range of the add-in entry

    // The EXTERNSHEET index of a range of this workbook's sheets.
    std::uint16_t IndexOf(std::uint16_t aFirst, std::uint16_t aLast);
    // The EXTERNSHEET index of the add-in entry and the 1-based number of the name in it.
    std::pair<std::uint16_t, std::uint16_t> AddInName(const std::string& aName);

    const std::vector<std::pair<std::uint16_t, std::uint16_t>>& Entries() const { return FEntries; }
    const std::vector<std::string>& AddInNames() const { return FAddInNames; }
    bool Empty() const { return FEntries.empty(); }

private:
    std::vector<std::pair<std::uint16_t, std::uint16_t>> FEntries;
    std::vector<std::string> FAddInNames;
};

// Functions outside the built-in table are stored as add-in calls under this prefix, the way
// Excel stores functions newer than the format; reading takes it off again.
constexpr std::string_view kAddInPrefix = "_xlfn.";

struct EncodeContext {
    const std::vector<std::string>* sheetNames = nullptr; // for 3-D references, matched case-insensitively
    ExternSheets* externSheets = nullptr;
};

// The token array for a formula text ("=" first). Raises FormulaError.
std::string EncodeFormula(std::string_view aText, const EncodeContext& aContext);

struct DecodeContext {
    // The sheet part of a 3-D reference, "Sheet2" or "Sheet1:Sheet3", by EXTERNSHEET index.
    std::function<std::optional<std::string>(std::uint16_t)> sheetOf;
    // The add-in function name by EXTERNSHEET index and 1-based name number.
    std::function<std::optional<std::string>(std::uint16_t, std::uint16_t)> addInNameOf;
    // The cell whose shared formula is decoded: relative tokens (RefN, AreaN) count from it.
    std::uint32_t baseRow = 0;
    std::uint32_t baseColumn = 0;
};

// The text ("=" first) of a token array, or nothing for tokens this layer does not decode
// (names, external references, array constants, a reference to a shared formula).
std::optional<std::string> DecodeFormula(std::string_view aTokens, const DecodeContext& aContext);

// A1-style column letters for a 0-based column ("A", "IV").
std::string ColumnLetters(std::uint32_t aColumn);

} // namespace wbs::xls
