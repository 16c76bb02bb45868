/*
 * Mirrors a workbook's cells in a libixion model and recalculates the formulas that depend on
 * changed ones. Setting a cell clears what was known about it, places the new content and marks
 * the position; loading does the same without the mark. Calculate() has libixion sort the affected
 * formulas by dependency and evaluates them one by one. Beside the model, Impl keeps tables for
 * what libixion cannot express, such as errors without a code and results that are TRUE or FALSE.
 * Each result is noted there before the next formula is evaluated, because later formulas look up
 * the cells they refer to.
 */
#include "Server/Calc/FormulaEngine.h"

#include "Server/Calc/DeepStack.h"

#include "Server/Calc/FormulaSyntax.h"

#include <ixion/address.hpp>
#include <ixion/cell.hpp>
#include <ixion/formula.hpp>
#include <ixion/formula_name_resolver.hpp>
#include <ixion/formula_opcode.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/exceptions.hpp>
#include <ixion/formula_tokens.hpp>
#include <ixion/matrix.hpp>
#include <ixion/model_context.hpp>

#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace wbs {
namespace {

using ixion::formula_error_t;

// libixion has no codes for #N/A and #NUM!; cells holding them get these private codes, which
// libixion passes on as its general error. Calculate() traces that back to the referenced cell.
constexpr auto kNotAvailable = static_cast<formula_error_t>(200);
// Both codes must stay apart from libixion's own, or FromIxionError would read one of its errors
// as #N/A or #NUM!.
constexpr auto kNumberError = static_cast<formula_error_t>(201);

ixion::abs_address_t ToIxion(const SheetCellAddress& aCell)
{
    return ixion::abs_address_t(static_cast<ixion::sheet_t>(aCell.sheet), static_cast<ixion::row_t>(aCell.cell.row),
                                static_cast<ixion::col_t>(aCell.cell.column));
}

SheetCellAddress FromIxion(const ixion::abs_address_t& aPos)
{
    return SheetCellAddress{static_cast<std::uint32_t>(aPos.sheet),
                            CellAddress{static_cast<std::uint32_t>(aPos.row), static_cast<std::uint32_t>(aPos.column)}};
}

formula_error_t ToIxionError(CellError anError)
{
    switch (anError) {
    case CellError::Null: return formula_error_t::no_range_intersection;
    case CellError::Div0: return formula_error_t::division_by_zero;
    case CellError::Value: return formula_error_t::invalid_value_type;
    case CellError::Ref: return formula_error_t::ref_result_not_available;
    case CellError::Name: return formula_error_t::name_not_found;
    case CellError::Num: return kNumberError;
    case CellError::NA: return kNotAvailable;
    }
    return formula_error_t::general_error;
}

CellError FromIxionError(formula_error_t anError)
{
    if (anError == kNotAvailable)
        return CellError::NA;
    if (anError == kNumberError)
        return CellError::Num;
    switch (anError) {
    case formula_error_t::division_by_zero: return CellError::Div0;
    case formula_error_t::ref_result_not_available: return CellError::Ref;
    case formula_error_t::name_not_found: return CellError::Name;
    case formula_error_t::no_range_intersection:
    case formula_error_t::no_error: return CellError::Null; // libixion's empty intersection
    default: return CellError::Value;
    }
}

ixion::formula_result ToIxionResult(const CellValue& aValue)
{
    if (const double* number = std::get_if<double>(&aValue))
        return ixion::formula_result(*number);
    if (const std::string* text = std::get_if<std::string>(&aValue))
        return ixion::formula_result(*text);
    // TRUE and FALSE shrink to 1 and 0 here; logicalFormulas and logicalResults are what lets them
    // come back as logical values.
    if (const bool* flag = std::get_if<bool>(&aValue))
        return ixion::formula_result(*flag ? 1.0 : 0.0);
    if (const CellError* error = std::get_if<CellError>(&aValue))
        return ixion::formula_result(ToIxionError(*error));
    // An empty value is stored as 0, which is also what a newly set formula holds until
    // Calculate() runs.
    return ixion::formula_result(0.0);
}

CellValue FromIxionResult(const ixion::formula_result& aResult)
{
    switch (aResult.get_type()) {
    case ixion::formula_result::result_type::value: {
        const double number = aResult.get_value();
        // Arithmetic that overflows, such as 1E308*10, ends as an infinity and is shown as #NUM!.
        if (!std::isfinite(number))
            return CellError::Num;
        return number;
    }
    case ixion::formula_result::result_type::string: return aResult.get_string();
    case ixion::formula_result::result_type::error: return FromIxionError(aResult.get_error());
    case ixion::formula_result::result_type::matrix: break;
    }
    return CellError::Value; // a range where one value is expected
}

// Up to this many formula cells, the deepest walk fits a default thread stack (at about 128
// bytes a link, several times more in a sanitizer build).
constexpr std::size_t kFormulaCellsOnCallersStack = 4096;
constexpr std::size_t kBaseStackBytes = std::size_t{1} << 20;
// With 10000 formula cells the stack is 1048576 + 10000 * 1024 = 11288576 bytes.
constexpr std::size_t kStackBytesPerChainLink = 1024;

} // namespace

struct FormulaEngine::Impl {
    ixion::model_context context{ixion::rc_size_t(kMaxRows, kMaxColumns)};
    // The resolver is given a pointer to context, so context has to be declared first: it is then
    // built before the resolver and destroyed after it.
    std::unique_ptr<ixion::formula_name_resolver> resolver =
        ixion::formula_name_resolver::get(ixion::formula_name_resolver_t::excel_a1, &context);
    ixion::abs_range_set_t modifiedCells;
    ixion::abs_range_set_t newFormulaCells;
    // Formula cells whose result is fixed rather than calculated: error constants, and formulas
    // that did not parse.
    std::map<SheetCellAddress, CellValue> fixedResults;
    // Formulas whose numeric result stands for TRUE or FALSE, and formulas that only refer to
    // one cell (TRUE or FALSE when that cell is).
    std::set<SheetCellAddress> logicalFormulas;
    std::set<SheetCellAddress> referenceFormulas;
    std::set<SheetCellAddress> logicalResults; // formula cells whose latest result is TRUE or FALSE
    // The cells whose latest value is #N/A or #NUM!, to trace libixion's general error back.
    std::map<SheetCellAddress, CellError> privateErrors;
    // Counts each formula cell once, fixed results included, and decides in Calculate() which
    // stack is used. It stays right only if ClearCell runs before each PlaceFormula, as both
    // callers' paths see to.
    std::size_t formulaCellCount = 0;

    void ClearCell(const ixion::abs_address_t& aPos)
    {
        // Unregistering has to happen while the old formula is still in the model, since its
        // references tell what to stop tracking.
        if (context.get_celltype(aPos) == ixion::celltype_t::formula) {
            ixion::unregister_formula_cell(context, aPos);
            --formulaCellCount;
        }
        // Stale entries would carry over to the new content: a leftover fixed result, for one,
        // would stand in for the new formula's calculation.
        fixedResults.erase(FromIxion(aPos));
        privateErrors.erase(FromIxion(aPos));
        logicalFormulas.erase(FromIxion(aPos));
        referenceFormulas.erase(FromIxion(aPos));
        logicalResults.erase(FromIxion(aPos));
    }

    void MarkChanged(const ixion::abs_address_t& aPos, bool aFormula)
    {
        // A formula goes into both sets: the first makes the cells that depend on it recalculate,
        // the second the cell itself.
        modifiedCells.insert(ixion::abs_range_t(aPos));
        if (aFormula)
            newFormulaCells.insert(ixion::abs_range_t(aPos));
    }

    void PlaceFormula(const ixion::abs_address_t& aPos, ixion::formula_tokens_t aTokens, const CellValue& aResult)
    {
        ixion::formula_tokens_store_ptr_t store = ixion::formula_tokens_store::create();
        store->get() = std::move(aTokens);
        // The cell must be in the model before it is registered, because registering records which
        // cells its tokens refer to. Noting the result at once lets other formulas see a loaded
        // #N/A or TRUE even if this cell is not recalculated.
        ixion::formula_cell* cell = context.set_formula_cell(aPos, store, ToIxionResult(aResult));
        ixion::register_formula_cell(context, aPos, cell);
        ++formulaCellCount;
        NoteResult(FromIxion(aPos), aResult);
    }

    // A formula cell whose result is given rather than calculated.
    void PlaceFixedResult(const ixion::abs_address_t& aPos, std::string_view aText, const CellValue& aResult)
    {
        // The tokens only stand in for a formula: Evaluate finds the entry in fixedResults first
        // and does not interpret them.
        PlaceFormula(aPos, ixion::create_formula_error_tokens(context, aText, aText), aResult);
        fixedResults[FromIxion(aPos)] = aResult;
    }

    void PlaceConstant(const ixion::abs_address_t& aPos, const CellValue& aValue)
    {
        ClearCell(aPos);
        if (std::holds_alternative<std::monostate>(aValue))
            context.empty_cell(aPos);
        else if (const double* number = std::get_if<double>(&aValue))
            context.set_numeric_cell(aPos, *number);
        else if (const std::string* text = std::get_if<std::string>(&aValue))
            context.set_string_cell(aPos, *text);
        else if (const bool* flag = std::get_if<bool>(&aValue))
            context.set_boolean_cell(aPos, *flag);
        else if (std::holds_alternative<CellError>(aValue))
            PlaceFixedResult(aPos, "#ERROR", aValue);
    }

    // A formula that does not parse keeps aUnparsedResult.
    void PlaceParsedFormula(const ixion::abs_address_t& aPos, std::string_view aFormula, const CellValue& aResult,
                            const CellValue& anUnparsedResult)
    {
        ClearCell(aPos);
        // A formula can fail twice: FormulaForEngine refuses what its grammar lacks, and
        // libixion's parser throws on what it cannot take. Either way the cell becomes a formula
        // cell with a fixed result, which other formulas can refer to.
        const std::optional<PreparedFormula> prepared = FormulaForEngine(aFormula);
        if (!prepared) {
            PlaceFixedResult(aPos, aFormula, anUnparsedResult);
            return;
        }
        if (prepared->logical)
            logicalFormulas.insert(FromIxion(aPos));
        if (prepared->reference)
            referenceFormulas.insert(FromIxion(aPos));
        ixion::formula_tokens_t tokens;
        try {
            tokens = ixion::parse_formula_string(context, aPos, *resolver, prepared->text);
        } catch (const std::exception&) {
            PlaceFixedResult(aPos, aFormula, anUnparsedResult);
            return;
        }
        PlaceFormula(aPos, std::move(tokens), aResult);
    }

    std::vector<ixion::abs_address_t> FormulaCellsIn(const std::vector<ixion::abs_range_t>& aRanges)
    {
        // The ranges come sorted by dependency, and the cells must keep that order. Positions
        // without a formula cell are passed over, so CalculatePending can use get_formula_cell
        // without a null test.
        std::vector<ixion::abs_address_t> cells;
        for (const ixion::abs_range_t& range : aRanges)
            for (ixion::row_t row = range.first.row; row <= range.last.row; ++row)
                for (ixion::col_t column = range.first.column; column <= range.last.column; ++column) {
                    const ixion::abs_address_t pos(range.first.sheet, row, column);
                    if (context.get_formula_cell(pos) != nullptr)
                        cells.push_back(pos);
                }
        return cells;
    }

    // libixion reports #N/A and #NUM! of a referenced cell as its general error; find the cell.
    CellError TracePrivateError(const ixion::formula_cell& aCell, const ixion::abs_address_t& aPos) const
    {
        // The first single-cell reference with a noted error decides. With A1 at #N/A, B1 = A1+1
        // finds A1 and becomes #N/A; once noted itself, it lets C1 = B1+1 do the same. If none
        // matches, the error is #VALUE!.
        for (const ixion::formula_token* token : aCell.get_ref_tokens(context, aPos)) {
            if (token->get_opcode() != ixion::fop_single_ref)
                continue;
            const auto found = privateErrors.find(FromIxion(token->get_single_ref().to_abs(aPos)));
            if (found != privateErrors.end())
                return found->second;
        }
        return CellError::Value;
    }

    CellValue Evaluate(ixion::formula_cell& aCell, const ixion::abs_address_t& aPos)
    {
        // The reset in CalculatePending drops the cell's cached result, so the fixed one is put
        // back for formulas that read this cell.
        const auto fixed = fixedResults.find(FromIxion(aPos));
        if (fixed != fixedResults.end()) {
            aCell.set_result_cache(ToIxionResult(fixed->second));
            return fixed->second;
        }
        try {
            aCell.interpret(context, aPos);
            const ixion::formula_result result =
                aCell.get_result_cache(ixion::formula_result_wait_policy_t::throw_exception);
            if (result.get_type() == ixion::formula_result::result_type::error &&
                result.get_error() == formula_error_t::general_error) {
                // The traced code is written back to the cache so that the model agrees with the
                // value returned.
                const CellError traced = TracePrivateError(aCell, aPos);
                aCell.set_result_cache(ixion::formula_result(ToIxionError(traced)));
                return traced;
            }
            CellValue value = FromIxionResult(result);
            if (const double* number = std::get_if<double>(&value); number != nullptr && IsLogical(aCell, aPos))
                return *number != 0;
            return value;
        } catch (const ixion::not_implemented_error&) {
            // The cached error gives dependent formulas a result to read. This handler has to come
            // before the general one, which would report an unknown function as #VALUE!.
            aCell.set_result_cache(ixion::formula_result(formula_error_t::name_not_found));
            return CellError::Name;
        } catch (const std::exception&) {
            aCell.set_result_cache(ixion::formula_result(formula_error_t::invalid_value_type));
            return CellError::Value;
        }
    }

    bool IsLogical(const ixion::formula_cell& aCell, const ixion::abs_address_t& aPos) const
    {
        if (logicalFormulas.contains(FromIxion(aPos)))
            return true;
        if (!referenceFormulas.contains(FromIxion(aPos)))
            return false;
        // A formula that is just a reference takes its logical nature from its target. With A1
        // TRUE, B1 = A1 and C1 = B1, B1 sees a boolean cell and enters logicalResults, and C1 then
        // sees a reference formula listed there. This works only because B1 is evaluated first.
        for (const ixion::formula_token* token : aCell.get_ref_tokens(context, aPos)) {
            if (token->get_opcode() != ixion::fop_single_ref)
                continue;
            const ixion::abs_address_t referenced = token->get_single_ref().to_abs(aPos);
            return context.get_celltype(referenced) == ixion::celltype_t::boolean ||
                   logicalFormulas.contains(FromIxion(referenced)) ||
                   (referenceFormulas.contains(FromIxion(referenced)) && logicalResults.contains(FromIxion(referenced)));
        }
        return false;
    }

    void NoteResult(const SheetCellAddress& aCell, const CellValue& aValue)
    {
        if (std::holds_alternative<bool>(aValue))
            logicalResults.insert(aCell);
        else
            logicalResults.erase(aCell);
        // Erasing matters as much as adding: a cell that goes from #N/A to 5 would otherwise still
        // be blamed for its dependents' errors.
        const CellError* error = std::get_if<CellError>(&aValue);
        if (error != nullptr && (*error == CellError::NA || *error == CellError::Num))
            privateErrors[aCell] = *error;
        else
            privateErrors.erase(aCell);
    }

    // Recalculates what the changes since the last call affect; see FormulaEngine::Calculate.
    std::vector<CalculatedCell> CalculatePending()
    {
        std::vector<CalculatedCell> results;
        const std::vector<ixion::abs_range_t> sorted =
            ixion::query_and_sort_dirty_cells(context, modifiedCells, &newFormulaCells);
        modifiedCells.clear();
        newFormulaCells.clear();

        const std::vector<ixion::abs_address_t> cells = FormulaCellsIn(sorted);
        // The same three passes libixion's own calculation makes, but one cell at a time so that an
        // error in one formula cannot leave the others uncalculated.
        for (const ixion::abs_address_t& pos : cells)
            context.get_formula_cell(pos)->reset();
        // Every cell is reset before the first is checked, and checked before the first is
        // evaluated, as both steps look at the state of the cells a formula refers to.
        for (const ixion::abs_address_t& pos : cells)
            context.get_formula_cell(pos)->check_circular(context, pos);
        results.reserve(cells.size());
        for (const ixion::abs_address_t& pos : cells) {
            CalculatedCell calculated{FromIxion(pos), Evaluate(*context.get_formula_cell(pos), pos)};
            // Must follow each evaluation at once: TracePrivateError and IsLogical read these
            // notes for the cells that come later.
            NoteResult(calculated.where, calculated.result);
            results.push_back(std::move(calculated));
        }
        return results;
    }
};

FormulaEngine::FormulaEngine() : mImpl(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
FormulaEngine::~FormulaEngine() = default;

void FormulaEngine::AppendSheet(const std::string& aName)
{
    mImpl->context.append_sheet(aName);
}

void FormulaEngine::SetConstant(const SheetCellAddress& aCell, const CellValue& aValue)
{
    const ixion::abs_address_t pos = ToIxion(aCell);
    mImpl->PlaceConstant(pos, aValue);
    // An error constant is placed as a formula cell, so it has to be marked as a new formula too.
    mImpl->MarkChanged(pos, std::holds_alternative<CellError>(aValue));
}

void FormulaEngine::SetFormula(const SheetCellAddress& aCell, std::string_view aFormula)
{
    const ixion::abs_address_t pos = ToIxion(aCell);
    mImpl->PlaceParsedFormula(pos, aFormula, CellValue{}, CellError::Name);
    mImpl->MarkChanged(pos, true);
}

void FormulaEngine::LoadConstant(const SheetCellAddress& aCell, const CellValue& aValue)
{
    mImpl->PlaceConstant(ToIxion(aCell), aValue);
}

void FormulaEngine::LoadFormula(const SheetCellAddress& aCell, std::string_view aFormula, const CellValue& aCachedResult)
{
    // The cached result serves both as the starting value and, if the formula does not parse, as
    // the fixed one.
    mImpl->PlaceParsedFormula(ToIxion(aCell), aFormula, aCachedResult, aCachedResult);
}

bool FormulaEngine::HasPendingChanges() const
{
    return !mImpl->modifiedCells.empty() || !mImpl->newFormulaCells.empty();
}

std::vector<CalculatedCell> FormulaEngine::Calculate()
{
    std::vector<CalculatedCell> results;
    if (!HasPendingChanges())
        return results;
    // libixion sorts the cells to recalculate by a walk that goes one call deeper per link of a
    // chain of references, so a long chain would overflow the caller's stack. A workbook with
    // enough formulas for that calculates on a thread whose stack fits every formula in one chain.
    if (mImpl->formulaCellCount <= kFormulaCellsOnCallersStack)
        results = mImpl->CalculatePending();
    else
        RunWithStack(kBaseStackBytes + mImpl->formulaCellCount * kStackBytesPerChainLink,
                     [&] { results = mImpl->CalculatePending(); });
    return results;
}

} // namespace wbs
