#include "Server/Model/WorkbookDocument.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/Parser.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Formula/SheetChanges.h"
#include "Server/Workbook/CellText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace wbs {
namespace {

bool SameNameIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    return std::ranges::equal(aLeft, aRight, [](char aFirst, char aSecond) {
        return std::tolower(static_cast<unsigned char>(aFirst)) == std::tolower(static_cast<unsigned char>(aSecond));
    });
}

// A constant as the formula bar shows it: numbers to 15 significant digits, minus zero as 0.
std::string ConstantText(const CellValue& aValue)
{
    if (const double* number = std::get_if<double>(&aValue)) {
        if (*number == 0)
            return "0";
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.15G", *number);
        return std::string(buffer, static_cast<std::size_t>(std::max(length, 0)));
    }
    return DisplayText(aValue);
}

bool NeedsCalculation(const StoredFormula& aFormula)
{
    return aFormula.needsCalculation || std::holds_alternative<std::monostate>(aFormula.result);
}

// The length of a UTF-8 text in UTF-16 units, as the application counts a name's characters.
std::size_t Utf16Units(std::string_view aText)
{
    std::size_t units = 0;
    for (unsigned char byte : aText) {
        if ((byte & 0xC0) != 0x80)
            ++units; // a character starts here
        if ((byte & 0xF8) == 0xF0)
            ++units; // four bytes: a surrogate pair
    }
    return units;
}

} // namespace

WorkbookDocument::WorkbookDocument(std::string aName) : mName(std::move(aName))
{
    mData.AddSheet("Sheet1");
    NumberSheets();
}

WorkbookDocument::WorkbookDocument(WorkbookData aData, std::string aName)
    : mData(std::move(aData)), mName(std::move(aName))
{
    if (mData.fonts.empty())
        mData.fonts.push_back(Font{});
    if (mData.formats.empty())
        mData.formats.push_back(CellFormat{});
    NumberSheets();
    // The engine waits for the first write; formulas that have no result yet wait for the first read.
    mData.formulas.ForEach([&](FormulaId, const StoredFormula& aFormula) {
        mCalculationOwed = mCalculationOwed || NeedsCalculation(aFormula);
    });
}

// Formulas keep the results the file cached; those it stored none for are calculated now. The
// reader marks them (other programs, python3-xlwt among them, store "no result" as the empty-text
// result, so a formula whose result really is "" gets it again). A formula the front end
// refuses keeps its cached value as a constant would. The engine needs nothing of the constants:
// it reads them from the store. With aCalculateAll (the sheets changed) every formula is
// calculated anew.
void WorkbookDocument::LoadIntoEngine(bool aCalculateAll)
{
    using Loaded = calc::CalcEngine::Loaded;
    const formula::ParseContext context{&SheetNames()};
    mData.formulas.ForEach([&](FormulaId, const StoredFormula& aFormula) {
        const Loaded loaded = NeedsCalculation(aFormula) ? Loaded::LacksResult
                              : aCalculateAll            ? Loaded::Recalculate
                                                         : Loaded::KeepsResult;
        try {
            if (aFormula.tree)
                mEngine->LoadFormula(aFormula.sheet, aFormula.cell, *aFormula.tree, loaded);
            else
                mEngine->LoadFormula(aFormula.sheet, aFormula.cell, formula::ParseFormula(aFormula.text, context),
                                     loaded);
        } catch (const formula::FormulaError&) {
            // Kept as the file had it; saved back as it was read.
        }
    });
}

void WorkbookDocument::SetFile(std::string aFullName, std::string aName)
{
    mFullName = std::move(aFullName);
    mName = std::move(aName);
}

std::uint32_t WorkbookDocument::SheetCount() const { return static_cast<std::uint32_t>(mData.sheets.size()); }

const std::string& WorkbookDocument::SheetName(std::uint32_t aSheet) const { return Sheet(aSheet).name; }

std::optional<std::uint32_t> WorkbookDocument::FindSheet(std::string_view aName) const
{
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet)
        if (SameNameIgnoringCase(mData.sheets[sheet].name, aName))
            return sheet;
    return std::nullopt;
}

void WorkbookDocument::NumberSheets()
{
    while (mSheetIds.size() < mData.sheets.size())
        mSheetIds.push_back(mNextSheetId++);
    mNamedSheetIds = mSheetIds;
}

// A name of one sheet follows its sheet to its new place, and goes with it when it is deleted.
void WorkbookDocument::RenumberLocalNames()
{
    std::erase_if(mData.names, [&](DefinedName& aName) {
        if (!aName.sheet)
            return false;
        const std::optional<std::uint32_t> place =
            *aName.sheet < mNamedSheetIds.size() ? IndexOf(mNamedSheetIds[*aName.sheet]) : std::nullopt;
        if (place)
            aName.sheet = *place;
        return !place;
    });
    mNamedSheetIds = mSheetIds;
}

std::optional<std::uint32_t> WorkbookDocument::IndexOf(SheetId aSheet) const
{
    const auto found = std::ranges::find(mSheetIds, aSheet);
    if (found == mSheetIds.end())
        return std::nullopt;
    return static_cast<std::uint32_t>(found - mSheetIds.begin());
}

void WorkbookDocument::SheetsRestructured()
{
    mSaved = false;
    RenumberLocalNames();
    // The formula table keeps each formula's sheet by its place, and the places have changed.
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet)
        mData.sheets[sheet].cells.VisitByColumns(CellArea::WholeSheet(), [&](CellAddress, const StoredCell& aCell) {
            if (aCell.kind == CellKind::Formula)
                mData.formulas[aCell.FormulaIndex()].sheet = sheet;
        });
    mEngine.reset(); // loaded anew at its next use, every formula calculated
    mEngineCalculatesAll = true;
    mCalculationOwed = true;
}

calc::CalcEngine& WorkbookDocument::Engine()
{
    if (!mEngine) {
        mEngine.emplace(mCells);
        LoadIntoEngine(std::exchange(mEngineCalculatesAll, false));
        mCalculationOwed = false; // the engine holds what waits
    }
    return *mEngine;
}

std::optional<std::string> WorkbookDocument::SheetNameProblem(std::uint32_t aSheet, std::string_view aName) const
{
    constexpr std::size_t kMaxSheetName = 31;
    const bool refusedCharacter = aName.find_first_of(":\\/?*[]") != std::string_view::npos;
    if (aName.empty() || Utf16Units(aName) > kMaxSheetName || refusedCharacter || aName.front() == '\'' ||
        aName.back() == '\'' || SameNameIgnoringCase(aName, "History"))
        return "You typed an invalid name for a sheet or chart. Make sure that: the name that you type does not "
               "exceed 31 characters; the name does not contain any of the following characters: : \\ / ? * [ or ]; "
               "you did not leave the name blank.";
    const std::optional<std::uint32_t> other = FindSheet(aName);
    if (other && *other != aSheet)
        return "That name is already taken. Try a different one.";
    return std::nullopt;
}

std::string WorkbookDocument::NewSheetName()
{
    mSheetsNamed = std::max<unsigned>(mSheetsNamed, SheetCount());
    std::string name;
    do
        name = "Sheet" + std::to_string(++mSheetsNamed);
    while (FindSheet(name));
    return name;
}

std::uint32_t WorkbookDocument::InsertSheet(std::uint32_t aPosition, std::string aName)
{
    const std::uint32_t position = std::min(aPosition, SheetCount());
    const SheetId active = IdOf(mActiveSheet);
    mData.AddSheet(std::move(aName));
    mSheetIds.push_back(mNextSheetId++);
    std::rotate(mData.sheets.begin() + position, mData.sheets.end() - 1, mData.sheets.end());
    std::rotate(mSheetIds.begin() + position, mSheetIds.end() - 1, mSheetIds.end());
    mActiveSheet = *IndexOf(active);
    SheetsRestructured();
    return position;
}

std::uint32_t WorkbookDocument::CopySheet(WorkbookDocument& aSource, std::uint32_t aSheet, std::uint32_t aPosition)
{
    const std::string& original = aSource.SheetName(aSheet);
    std::string name = original;
    for (unsigned copy = 2; FindSheet(name); ++copy) {
        const std::string suffix = " (" + std::to_string(copy) + ")";
        name = original.substr(0, 31 - suffix.size()) + suffix;
    }
    const SheetId source = aSource.IdOf(aSheet);
    const std::uint32_t copied = InsertSheet(aPosition, name);
    const std::uint32_t from = *aSource.IndexOf(source);
    const SheetCopy copy{aSource.SheetName(from), name};
    CopyCells(aSource, from, CellArea::WholeSheet(), copied, CellAddress{}, &copy);
    const SheetData& sourceSheet = aSource.mData.sheets[from];
    SheetData& target = mData.sheets[copied];
    target.columnWidths = sourceSheet.columnWidths;
    target.rowHeights = sourceSheet.rowHeights;
    target.hiddenColumns = sourceSheet.hiddenColumns;
    target.hiddenRows = sourceSheet.hiddenRows;
    target.mergedAreas = sourceSheet.mergedAreas;
    target.comments = sourceSheet.comments;
    if (const SheetView* view = aSource.ViewOf(from))
        mViews[IdOf(copied)] = *view;
    CopyLocalNames(aSource, from, copied, copy);
    SheetsRestructured();
    return copied;
}

// The sheet's own names, as the copy's own, naming the copy where they named the original. Into
// another workbook, a name whose definition names other sheets of the first is left behind: it
// would be a link to that workbook, which the server does not keep.
void WorkbookDocument::CopyLocalNames(const WorkbookDocument& aSource, std::uint32_t aSourceSheet, std::uint32_t aSheet,
                                      const SheetCopy& aCopy)
{
    const formula::ParseContext context{&aSource.SheetNames()};
    std::vector<DefinedName> copied;
    for (const DefinedName& name : aSource.mData.names) {
        if (name.sheet != aSourceSheet)
            continue;
        DefinedName own = name;
        own.sheet = aSheet;
        try {
            formula::SyntaxTree tree = formula::ParseFormula(name.formula, context);
            formula::RenameSheet(tree, aCopy.original, aCopy.copy, formula::SheetNaming::SingleSheetOnly);
            const bool linksBack = &aSource != this && std::ranges::any_of(tree.nodes, [&](const formula::Node& aNode) {
                const auto* reference = std::get_if<formula::Reference>(&aNode.payload);
                return reference && std::ranges::any_of(reference->sheets, [&](const std::string& aName) {
                           return !formula::SameSheetName(aName, aCopy.copy);
                       });
            });
            if (linksBack)
                continue;
            own.formula = formula::WriteFormulaText(tree);
        } catch (const formula::FormulaError&) {
            if (&aSource != this)
                continue; // a definition kept from a file as it was read stays where it was
        }
        copied.push_back(std::move(own));
    }
    for (DefinedName& name : copied)
        mData.names.push_back(std::move(name));
}

void WorkbookDocument::MoveSheet(std::uint32_t aSheet, std::uint32_t aPosition)
{
    Sheet(aSheet);
    const std::uint32_t position = std::min(aPosition, SheetCount() - 1);
    const SheetId active = IdOf(mActiveSheet);
    const auto move = [&](auto& aList) {
        if (position < aSheet)
            std::rotate(aList.begin() + position, aList.begin() + aSheet, aList.begin() + aSheet + 1);
        else
            std::rotate(aList.begin() + aSheet, aList.begin() + aSheet + 1, aList.begin() + position + 1);
    };
    move(mData.sheets);
    move(mSheetIds);
    mActiveSheet = *IndexOf(active);
    const std::vector<std::string>& sheets = SheetNames();
    // Only a reference to other sheets holds "!".
    RewriteFormulas("!", [&](formula::SyntaxTree& aTree) { return formula::OrderSheetRanges(aTree, sheets); });
    SheetsRestructured();
}

void WorkbookDocument::DeleteSheet(std::uint32_t aSheet)
{
    Sheet(aSheet);
    if (SheetCount() == 1)
        throw std::logic_error("a workbook keeps one sheet at least");
    const SheetId active = IdOf(mActiveSheet);
    // Its cells go through the cell functions, so that their texts and formulas are released.
    std::vector<CellAddress> cells;
    mData.sheets[aSheet].cells.VisitByColumns(
        CellArea::WholeSheet(), [&](CellAddress anAddress, const StoredCell&) { cells.push_back(anAddress); });
    for (const CellAddress& address : cells)
        mData.EraseCell(aSheet, address);
    // Formulas elsewhere that name it lose it, while the names of all the sheets are still known.
    const std::vector<std::string> sheets = SheetNames();
    RewriteFormulas(sheets[aSheet],
                    [&](formula::SyntaxTree& aTree) { return formula::DeleteSheet(aTree, sheets, aSheet); });
    mViews.erase(IdOf(aSheet));
    mData.sheets.erase(mData.sheets.begin() + aSheet);
    mSheetIds.erase(mSheetIds.begin() + aSheet);
    // The sheet after the deleted one becomes active, or the one before it at the end.
    const std::optional<std::uint32_t> stillActive = IndexOf(active);
    mActiveSheet = stillActive ? *stillActive : std::min(aSheet, SheetCount() - 1);
    SheetsRestructured();
}

void WorkbookDocument::RenameSheet(std::uint32_t aSheet, std::string aName)
{
    const std::string old = Sheet(aSheet).name;
    RewriteFormulas(old, [&](formula::SyntaxTree& aTree) { return formula::RenameSheet(aTree, old, aName); });
    Sheet(aSheet).name = std::move(aName);
    SheetsRestructured();
}

// Formula texts mention a sheet by its name, maybe in quotes (an apostrophe in it doubled): the
// many formulas that mention neither form are passed over without being read.
bool WorkbookDocument::MayMention(std::string_view aFormula, std::string_view aSheet)
{
    const auto contains = [&](std::string_view aName) {
        // std::search, not its ranges form, which clang cannot compile with this standard library.
        return std::search(aFormula.begin(), aFormula.end(), aName.begin(), aName.end(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               }) != aFormula.end();
    };
    if (contains(aSheet))
        return true;
    std::string quoted;
    for (const char character : aSheet) {
        quoted += character;
        if (character == '\'')
            quoted += '\'';
    }
    return quoted.size() != aSheet.size() && contains(quoted);
}

// Formulas are read against the sheets as they stand before the change; a formula that does not
// read (one kept from a file as it was) is left alone. Texts and kept trees change together.
void WorkbookDocument::RewriteFormulas(std::string_view aMentioned,
                                       const std::function<bool(formula::SyntaxTree&)>& aChange)
{
    RewriteFormulas(aMentioned, ScopedChange([&](formula::SyntaxTree& aTree, std::optional<std::uint32_t>) {
                        return aChange(aTree);
                    }));
}

void WorkbookDocument::RewriteFormulas(std::string_view aMentioned, const ScopedChange& aChange)
{
    const formula::ParseContext context{&SheetNames()};
    const auto rewrite = [&](std::string& aText, std::shared_ptr<const formula::SyntaxTree>* aKept,
                             std::optional<std::uint32_t> aSheet) {
        if (!aMentioned.empty() && !MayMention(aText, aMentioned))
            return;
        try {
            formula::SyntaxTree tree = aKept && *aKept ? **aKept : formula::ParseFormula(aText, context);
            const bool changed = aChange(tree, aSheet);
            // Read against the sheets' new order, a 3-D range is put in it already.
            std::string text = formula::WriteFormulaText(tree);
            if (!changed && text == aText)
                return;
            aText = std::move(text);
            if (aKept && *aKept)
                *aKept = std::make_shared<const formula::SyntaxTree>(std::move(tree));
        } catch (const formula::FormulaError&) {
        }
    };
    for (FormulaId id = 0; id < mData.formulas.IdLimit(); ++id)
        if (mData.formulas.Holds(id)) {
            StoredFormula& stored = mData.formulas[id];
            rewrite(stored.text, &stored.tree, stored.sheet);
        }
    for (DefinedName& name : mData.names)
        rewrite(name.formula, nullptr, name.sheet);
}

void WorkbookDocument::ActivateSheet(std::uint32_t aSheet)
{
    Sheet(aSheet); // out of range throws
    mActiveSheet = aSheet;
}

const WorkbookDocument::SheetView* WorkbookDocument::ViewOf(std::uint32_t aSheet) const
{
    const auto found = mViews.find(IdOf(aSheet));
    return found == mViews.end() ? nullptr : &found->second;
}

CellArea WorkbookDocument::Selection(std::uint32_t aSheet) const
{
    const SheetView* view = ViewOf(aSheet);
    return view != nullptr ? view->selection : CellArea{};
}

CellAddress WorkbookDocument::ActiveCell(std::uint32_t aSheet) const
{
    const SheetView* view = ViewOf(aSheet);
    return view != nullptr ? view->activeCell : CellAddress{};
}

void WorkbookDocument::Select(std::uint32_t aSheet, const CellArea& anArea, CellAddress anActiveCell)
{
    mViews[IdOf(aSheet)] = SheetView{anArea, anActiveCell};
}

SheetData& WorkbookDocument::Sheet(std::uint32_t aSheet) { return mData.sheets.at(aSheet); }

const SheetData& WorkbookDocument::Sheet(std::uint32_t aSheet) const { return mData.sheets.at(aSheet); }

void WorkbookDocument::Recalculate()
{
    if (!CalculationMayBeOwed())
        return;
    if (mManualCalculation)
        Engine().CalculateEntered();
    else
        Engine().Calculate();
}

void WorkbookDocument::Calculate()
{
    if (CalculationMayBeOwed())
        Engine().Calculate();
}

void WorkbookDocument::CalculateSheet(std::uint32_t aSheet)
{
    if (CalculationMayBeOwed())
        Engine().CalculateWithin(aSheet, CellArea::WholeSheet(), false);
}

void WorkbookDocument::CalculateArea(std::uint32_t aSheet, const CellArea& anArea)
{
    if (mData.formulas.Count() > 0)
        Engine().CalculateWithin(aSheet, anArea, true);
}

void WorkbookDocument::CalculateFull()
{
    mEngine.reset();
    mEngineCalculatesAll = true;
    Engine().Calculate();
}

CellValue WorkbookDocument::Value(std::uint32_t aSheet, CellAddress aCell)
{
    Recalculate();
    return ToValue(mData.ValueAt(aSheet, aCell));
}

void WorkbookDocument::VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                                   const std::function<void(CellAddress, const CellValueView&)>& aVisit)
{
    Recalculate();
    Sheet(aSheet).cells.VisitByRows(
        anArea, [&](CellAddress anAddress, const StoredCell& aCell) { aVisit(anAddress, mData.ValueOf(aCell)); });
}

void WorkbookDocument::VisitCells(
    std::uint32_t aSheet, const CellArea& anArea,
    const std::function<void(CellAddress, const CellValueView&, const CellFormat&)>& aVisit)
{
    Recalculate();
    Sheet(aSheet).cells.VisitByRows(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        const CellFormat& format =
            aCell.format < mData.formats.size() ? mData.formats[aCell.format] : mData.formats.front();
        aVisit(anAddress, mData.ValueOf(aCell), format);
    });
}

bool WorkbookDocument::HasContent(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* cell = Sheet(aSheet).cells.Find(aCell);
    return cell != nullptr && cell->kind != CellKind::Blank;
}

void WorkbookDocument::ClearContents(std::uint32_t aSheet, const CellArea& anArea)
{
    std::vector<CellAddress> filled;
    Sheet(aSheet).cells.VisitByColumns(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        if (aCell.kind != CellKind::Blank)
            filled.push_back(anAddress);
    });
    for (const CellAddress& address : filled)
        Enter(aSheet, address, CellInput{});
    mSaved = false;
}

void WorkbookDocument::ClearFormats(std::uint32_t aSheet, const CellArea& anArea)
{
    std::vector<CellAddress> formatted;
    Sheet(aSheet).cells.VisitByColumns(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        if (aCell.format != 0)
            formatted.push_back(anAddress);
    });
    for (const CellAddress& address : formatted)
        mData.SetFormat(aSheet, address, 0);
    mSaved = false;
}

void WorkbookDocument::CopyCells(WorkbookDocument& aSource, std::uint32_t aSourceSheet, const CellArea& anArea,
                                 std::uint32_t aSheet, CellAddress aTarget)
{
    CopyCells(aSource, aSourceSheet, anArea, aSheet, aTarget, nullptr);
}

void WorkbookDocument::CopyCells(WorkbookDocument& aSource, std::uint32_t aSourceSheet, const CellArea& anArea,
                                 std::uint32_t aSheet, CellAddress aTarget, const SheetCopy* aCopy)
{
    const std::int64_t rows = std::int64_t{aTarget.row} - anArea.firstRow;
    const std::int64_t columns = std::int64_t{aTarget.column} - anArea.firstColumn;
    if (aTarget.row + anArea.RowCount() > kMaxRows || aTarget.column + anArea.ColumnCount() > kMaxColumns)
        throw std::out_of_range("the copy would pass the edge of the sheet");
    // Read whole before anything is written: the areas may overlap.
    struct Copied {
        CellAddress address;
        Cell cell;
        std::optional<formula::AcceptedFormula> formula; // none: the cell's value instead
    };
    std::vector<Copied> cells;
    aSource.Recalculate();
    aSource.Sheet(aSourceSheet).cells.VisitByColumns(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        Copied copied{CellAddress{static_cast<std::uint32_t>(anAddress.row + rows),
                                  static_cast<std::uint32_t>(anAddress.column + columns)},
                      aSource.mData.CellOf(aCell), std::nullopt};
        if (aCell.kind == CellKind::Formula)
            copied.formula =
                aSource.CopiedFormula(aSource.mData.formulas[aCell.FormulaIndex()], rows, columns, *this, aCopy);
        if (&aSource != this)
            copied.cell.format =
                InternFormat(aSource.FormatOf(aSourceSheet, anAddress), aSource.FontOf(aSourceSheet, anAddress));
        cells.push_back(std::move(copied));
    });
    // Comments go with their cells, keeping their authors.
    std::vector<std::pair<CellAddress, CellComment>> comments;
    for (const auto& [address, comment] : aSource.Sheet(aSourceSheet).comments)
        if (anArea.Contains(address))
            comments.emplace_back(CellAddress{static_cast<std::uint32_t>(address.row + rows),
                                              static_cast<std::uint32_t>(address.column + columns)},
                                  comment);
    // What the target held goes first, so that cells empty in the source are empty in the copy,
    // and cells without a comment there have none in the copy.
    const CellArea target{aTarget.row, aTarget.column, static_cast<std::uint32_t>(aTarget.row + anArea.RowCount() - 1),
                          static_cast<std::uint32_t>(aTarget.column + anArea.ColumnCount() - 1)};
    ClearContents(aSheet, target);
    ClearFormats(aSheet, target);
    DeleteComments(aSheet, target);
    for (auto& [address, comment] : comments)
        SetComment(aSheet, address, std::move(comment));
    for (const Copied& copied : cells) {
        if (copied.formula)
            EnterFormula(aSheet, copied.address, *copied.formula);
        else
            Enter(aSheet, copied.address, CellInput{copied.cell.value, {}});
        mData.SetFormat(aSheet, copied.address, copied.cell.format);
    }
    mSaved = false;
}

// A formula of this workbook as it is copied aRows and aColumns away into aTarget (this workbook or
// another): moved, and for a sheet's copy naming the copy where it named the original. Nothing when
// aTarget does not take it (it names a sheet aTarget lacks, or grew past the limit): the cell's value
// is copied instead.
std::optional<formula::AcceptedFormula> WorkbookDocument::CopiedFormula(const StoredFormula& aFormula,
                                                                        std::int64_t aRows, std::int64_t aColumns,
                                                                        const WorkbookDocument& aTarget,
                                                                        const SheetCopy* aCopy) const
{
    try {
        formula::SyntaxTree tree = TreeOf(aFormula);
        formula::MoveFormula(tree, aRows, aColumns);
        if (aCopy)
            formula::RenameSheet(tree, aCopy->original, aCopy->copy, formula::SheetNaming::SingleSheetOnly);
        if (&aTarget == this)
            return formula::AcceptTree(std::move(tree));
        // Into another workbook, a reference to a sheet of this one would be a link to this
        // workbook, which this server does not keep: the cell's value goes instead. Only the
        // copy's references to itself stay formulas.
        const bool linksBack = std::ranges::any_of(tree.nodes, [&](const formula::Node& aNode) {
            const auto* reference = std::get_if<formula::Reference>(&aNode.payload);
            return reference && std::ranges::any_of(reference->sheets, [&](const std::string& aName) {
                       return !aCopy || !formula::SameSheetName(aName, aCopy->copy);
                   });
        });
        if (linksBack)
            return std::nullopt;
        return aTarget.Accept(formula::WriteFormulaText(tree));
    } catch (const formula::FormulaError&) {
        return std::nullopt;
    }
}

formula::SyntaxTree WorkbookDocument::TreeOf(const StoredFormula& aFormula) const
{
    if (aFormula.tree)
        return *aFormula.tree;
    return formula::ParseFormula(aFormula.text, formula::ParseContext{&SheetNames()});
}

void WorkbookDocument::SetMergedAreas(std::uint32_t aSheet, std::vector<CellArea> anAreas)
{
    Sheet(aSheet).mergedAreas = std::move(anAreas);
    mSaved = false;
}

void WorkbookDocument::SetHidden(std::uint32_t aSheet, const CellArea& anArea, bool aRows, bool aHidden)
{
    std::set<std::uint32_t>& hidden = aRows ? Sheet(aSheet).hiddenRows : Sheet(aSheet).hiddenColumns;
    const std::uint32_t first = aRows ? anArea.firstRow : anArea.firstColumn;
    const std::uint32_t last = aRows ? anArea.lastRow : anArea.lastColumn;
    for (std::uint32_t line = first; line <= last; ++line)
        if (aHidden)
            hidden.insert(line);
        else
            hidden.erase(line);
    mSaved = false;
}

const CellComment* WorkbookDocument::CommentAt(std::uint32_t aSheet, CellAddress aCell) const
{
    const auto& comments = Sheet(aSheet).comments;
    const auto found = comments.find(aCell);
    return found == comments.end() ? nullptr : &found->second;
}

void WorkbookDocument::SetComment(std::uint32_t aSheet, CellAddress aCell, CellComment aComment)
{
    Sheet(aSheet).comments[aCell] = std::move(aComment);
    mSaved = false;
}

void WorkbookDocument::DeleteComments(std::uint32_t aSheet, const CellArea& anArea)
{
    const std::size_t erased =
        std::erase_if(Sheet(aSheet).comments, [&](const auto& aComment) { return anArea.Contains(aComment.first); });
    if (erased > 0)
        mSaved = false;
}

std::optional<std::size_t> WorkbookDocument::FindName(std::string_view aName, std::optional<std::uint32_t> aSheet) const
{
    for (std::size_t name = 0; name < mData.names.size(); ++name)
        if (mData.names[name].sheet == aSheet && SameNameIgnoringCase(mData.names[name].name, aName))
            return name;
    return std::nullopt;
}

std::size_t WorkbookDocument::DefineName(DefinedName aName)
{
    std::size_t place = mData.names.size();
    if (const std::optional<std::size_t> defined = FindName(aName.name, aName.sheet)) {
        place = *defined;
        mData.names[place] = std::move(aName);
    } else {
        mData.names.push_back(std::move(aName));
    }
    NamesChanged();
    return place;
}

void WorkbookDocument::SetNameHidden(std::size_t aName, bool aHidden)
{
    mData.names.at(aName).hidden = aHidden;
    mSaved = false;
}

void WorkbookDocument::DeleteName(std::size_t aName)
{
    mData.names.at(aName); // out of range throws
    mData.names.erase(mData.names.begin() + static_cast<std::ptrdiff_t>(aName));
    NamesChanged();
}

// A formula uses a sheet's own name on that sheet; a workbook's name where no sheet's own of that
// text comes first: on the sheets without one, and in the workbook's names' definitions.
void WorkbookDocument::RenameName(std::size_t aName, std::string aText)
{
    const DefinedName renamed = mData.names.at(aName);
    const auto uses = [&](std::optional<std::uint32_t> aSheet) {
        if (renamed.sheet)
            return aSheet == renamed.sheet;
        return !aSheet || !FindName(renamed.name, aSheet);
    };
    RewriteFormulas(renamed.name, [&](formula::SyntaxTree& aTree, std::optional<std::uint32_t> aSheet) {
        if (!uses(aSheet))
            return false;
        bool changed = false;
        for (formula::Node& node : aTree.nodes)
            if (node.kind == formula::NodeKind::Name &&
                SameNameIgnoringCase(std::get<std::string>(node.payload), renamed.name)) {
                node.payload = aText;
                changed = true;
            }
        return changed;
    });
    mData.names[aName].name = std::move(aText);
    NamesChanged();
}

// Formulas compile a name's definition in its place, so every one is compiled anew.
void WorkbookDocument::NamesChanged()
{
    mSaved = false;
    mEngine.reset();
    mEngineCalculatesAll = true;
    mCalculationOwed = true;
}

std::optional<CellArea> WorkbookDocument::UsedArea(std::uint32_t aSheet) const
{
    return Sheet(aSheet).cells.UsedArea();
}

std::string WorkbookDocument::Formula(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* cell = Sheet(aSheet).cells.Find(aCell);
    if (!cell)
        return {};
    if (cell->kind == CellKind::Formula)
        return mData.formulas[cell->FormulaIndex()].text;
    return ConstantText(ToValue(mData.ValueOf(*cell)));
}

// The names are copied once and checked against the sheets at each use (a comparison, no
// allocation), so a formula written costs no list of names however the sheets change.
const std::vector<std::string>& WorkbookDocument::SheetNames() const
{
    const bool current = std::ranges::equal(mSheetNames, mData.sheets, {}, {}, &SheetData::name);
    if (!current) {
        mSheetNames.clear();
        for (const SheetData& sheet : mData.sheets)
            mSheetNames.push_back(sheet.name);
    }
    return mSheetNames;
}

formula::AcceptedFormula WorkbookDocument::Accept(std::string_view aFormula) const
{
    return formula::AcceptFormula(aFormula, formula::ParseContext{&SheetNames()});
}

void WorkbookDocument::EnterFormula(std::uint32_t aSheet, CellAddress aCell, const formula::AcceptedFormula& aFormula)
{
    calc::CalcEngine& engine = Engine();            // loaded from the cells as they were
    mData.SetFormula(aSheet, aCell, aFormula.text); // the cell keeps its format
    mSaved = false;
    engine.SetFormula(aSheet, aCell, aFormula.tree);
    if (mManualCalculation)
        engine.CalculateEntered(); // as it is written, from what its inputs show now
}

void WorkbookDocument::SetManualCalculation(bool aManual)
{
    // What automatic calculation still owes is done first: it would have been done at each write.
    if (aManual && !mManualCalculation)
        Recalculate();
    mManualCalculation = aManual;
}

void WorkbookDocument::Enter(std::uint32_t aSheet, CellAddress aCell, const CellInput& anInput)
{
    if (!anInput.formula.empty())
        return EnterFormula(aSheet, aCell, Accept(anInput.formula));
    calc::CalcEngine& engine = Engine(); // loaded from the cells as they were
    mSaved = false;
    mData.SetValue(aSheet, aCell, anInput.value); // an empty cell without a format is not kept
    engine.SetConstant(aSheet, aCell);
}

const CellFormat& WorkbookDocument::FormatNumbered(std::uint32_t aFormat) const
{
    return aFormat < mData.formats.size() ? mData.formats[aFormat] : mData.formats.front();
}

const Font& WorkbookDocument::FontOfFormat(const CellFormat& aFormat) const
{
    return aFormat.font < mData.fonts.size() ? mData.fonts[aFormat.font] : mData.fonts.front();
}

const CellFormat& WorkbookDocument::FormatOf(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* cell = Sheet(aSheet).cells.Find(aCell);
    return FormatNumbered(cell ? cell->format : 0);
}

const Font& WorkbookDocument::FontOf(std::uint32_t aSheet, CellAddress aCell) const
{
    return FontOfFormat(FormatOf(aSheet, aCell));
}

std::uint32_t WorkbookDocument::InternFormat(const CellFormat& aFormat, const Font& aFont)
{
    CellFormat format = aFormat;
    const auto font = std::ranges::find(mData.fonts, aFont);
    format.font = static_cast<std::uint32_t>(font - mData.fonts.begin());
    if (font == mData.fonts.end())
        mData.fonts.push_back(aFont);
    const auto found = std::ranges::find(mData.formats, format);
    if (found != mData.formats.end())
        return static_cast<std::uint32_t>(found - mData.formats.begin());
    mData.formats.push_back(format);
    return static_cast<std::uint32_t>(mData.formats.size() - 1);
}

void WorkbookDocument::ChangeFormats(std::uint32_t aSheet, const CellArea& anArea,
                                     const std::function<void(CellFormat&, Font&)>& aChange)
{
    mSaved = false;
    for (std::uint32_t row = anArea.firstRow; row <= anArea.lastRow; ++row)
        for (std::uint32_t column = anArea.firstColumn; column <= anArea.lastColumn; ++column) {
            const CellAddress address{row, column};
            CellFormat format = FormatOf(aSheet, address);
            Font font = FontOf(aSheet, address);
            aChange(format, font);
            mData.SetFormat(aSheet, address, InternFormat(format, font));
        }
}

void WorkbookDocument::VisitFormats(std::uint32_t aSheet, const CellArea& anArea,
                                    const std::function<void(const CellFormat&, const Font&)>& aVisit) const
{
    std::uint64_t stored = 0;
    Sheet(aSheet).cells.VisitByColumns(anArea, [&](CellAddress, const StoredCell& aCell) {
        ++stored;
        const CellFormat& format = FormatNumbered(aCell.format);
        aVisit(format, FontOfFormat(format));
    });
    if (stored < anArea.CellCount())
        aVisit(FormatNumbered(0), FontOfFormat(FormatNumbered(0)));
}

double WorkbookDocument::ColumnWidth(std::uint32_t aSheet, std::uint32_t aColumn) const
{
    const auto& widths = Sheet(aSheet).columnWidths;
    const auto found = widths.find(aColumn);
    return found == widths.end() ? kDefaultColumnWidth : found->second;
}

void WorkbookDocument::SetColumnWidth(std::uint32_t aSheet, std::uint32_t aColumn, double aCharacters)
{
    mSaved = false;
    Sheet(aSheet).columnWidths[aColumn] = aCharacters;
}

double WorkbookDocument::RowHeight(std::uint32_t aSheet, std::uint32_t aRow) const
{
    const auto& heights = Sheet(aSheet).rowHeights;
    const auto found = heights.find(aRow);
    return found == heights.end() ? kDefaultRowHeight : found->second;
}

void WorkbookDocument::SetRowHeight(std::uint32_t aSheet, std::uint32_t aRow, double aPoints)
{
    mSaved = false;
    Sheet(aSheet).rowHeights[aRow] = aPoints;
}

// Calculated before it is saved, in manual calculation too, as the application does by default.
const WorkbookData& WorkbookDocument::DataForSaving()
{
    Calculate();
    return mData;
}

} // namespace wbs
