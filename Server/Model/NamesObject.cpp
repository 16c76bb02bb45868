#include "Server/Model/NamesObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/Parser.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Formula/TreeRules.h"
#include "Server/Formula/Utf16Length.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/RangeObject.h"
#include "Server/Model/ReferenceStyle.h"

#include <algorithm>
#include <cctype>

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr std::string_view kItemParameters[] = {"Index", "IndexLocal", "RefersTo"};
constexpr std::string_view kAddParameters[] = {"Name",          "RefersTo",     "Visible",          "MacroType",
                                               "ShortcutKey",   "Category",     "NameLocal",        "RefersToLocal",
                                               "CategoryLocal", "RefersToR1C1", "RefersToR1C1Local"};

constexpr Member kNamesMembers[] = {
    {"_Default", dispid::kDefault, kGet, kItemParameters},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Count", dispid::kCount, kGet},
    {"Item", dispid::kItem, kGet, kItemParameters},
    {"Add", dispid::kAdd, kMethod, kAddParameters},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

constexpr Member kNameMembers[] = {
    {"_Default", dispid::kDefault, kGet},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Name", dispid::kName, kGet | kPut},
    {"Index", dispid::kIndex, kGet},
    {"RefersTo", dispid::kRefersTo, kGet | kPut},
    {"Value", dispid::kValue, kGet | kPut},
    {"Visible", dispid::kVisible, kGet | kPut},
    {"RefersToR1C1", dispid::kRefersToR1C1, kGet | kPut},
    {"RefersToRange", dispid::kRefersToRange, kGet},
    {"Delete", dispid::kDelete, kMethod},
};

// Add's parameters by position.
constexpr UINT kName = 0;
constexpr UINT kRefersTo = 1;
constexpr UINT kVisible = 2;
constexpr UINT kNameLocal = 6;
constexpr UINT kRefersToLocal = 7;
constexpr UINT kRefersToR1C1 = 9;
constexpr UINT kRefersToR1C1Local = 10;

constexpr std::size_t kMaxNameLength = 255; // characters

// The application's words.
constexpr const char* kInvalidName = "That name is not valid.";
constexpr const char* kInvalidFormula = "The formula you typed contains an error.";

bool SameText(std::string_view aLeft, std::string_view aRight)
{
    return std::ranges::equal(aLeft, aRight, [](char aFirst, char aSecond) {
        return std::tolower(static_cast<unsigned char>(aFirst)) == std::tolower(static_cast<unsigned char>(aSecond));
    });
}

std::string Lower(std::string_view aText)
{
    std::string lower(aText);
    for (char& character : lower)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return lower;
}

// Whether the text reads as a reference in R1C1 style: R, C, R2, C3, RC, R2C3 (either case).
bool ReadsAsR1C1(std::string_view aName)
{
    std::size_t at = 0;
    const auto part = [&](char aLetter) {
        if (at < aName.size() && std::tolower(static_cast<unsigned char>(aName[at])) == aLetter) {
            ++at;
            while (at < aName.size() && std::isdigit(static_cast<unsigned char>(aName[at])))
                ++at;
        }
    };
    part('r');
    part('c');
    return at == aName.size();
}

// A name as the application takes one: one word a formula reads as a name (letters, digits, "_"
// and "." after a first letter or "_"), at most 255 characters, not a reference in either style.
bool IsDefinableName(std::string_view aName)
{
    return !aName.empty() && formula::Utf16Length(aName) <= kMaxNameLength && formula::IsValidName(aName) &&
           !ReadsAsR1C1(aName);
}

std::string SheetPrefix(const std::string& aSheet)
{
    formula::Reference reference;
    reference.sheets = {aSheet};
    std::string prefix;
    formula::AppendSheetPrefix(prefix, reference);
    return prefix;
}

// "Rate", or "Sheet1!Rate" for a sheet's own.
std::string ScopedText(const WorkbookDocument& aWorkbook, const DefinedName& aName)
{
    if (!aName.sheet || *aName.sheet >= aWorkbook.SheetCount())
        return aName.name;
    return SheetPrefix(aWorkbook.SheetName(*aName.sheet)) + aName.name;
}

struct ScopedName {
    std::string name;
    std::optional<std::uint32_t> sheet;
};

// "Rate" in the collection's scope, or "Sheet1!Rate" / "'My Sheet'!Rate" for that sheet's own.
ScopedName ParseScopedName(const WorkbookDocument& aWorkbook, std::string_view aText,
                           std::optional<std::uint32_t> aCollectionSheet)
{
    const std::size_t bang = aText.rfind('!');
    if (bang == std::string_view::npos)
        return {std::string(aText), aCollectionSheet};
    std::string_view sheetText = aText.substr(0, bang);
    std::string sheet;
    if (sheetText.size() >= 2 && sheetText.front() == '\'' && sheetText.back() == '\'') {
        sheetText = sheetText.substr(1, sheetText.size() - 2);
        for (std::size_t at = 0; at < sheetText.size(); ++at) {
            sheet += sheetText[at];
            if (sheetText[at] == '\'' && at + 1 < sheetText.size() && sheetText[at + 1] == '\'')
                ++at;
        }
    } else {
        sheet = sheetText;
    }
    const std::optional<std::uint32_t> found = aWorkbook.FindSheet(sheet);
    if (!found)
        throw com::Refusal(kInvalidName);
    return {std::string(aText.substr(bang + 1)), found};
}

// A range's areas as a definition: "=Sheet1!$A$1:$B$2", "=(Sheet1!$A$1,Sheet1!$C$3)".
std::string RangeDefinition(const RangeObject& aRange)
{
    const std::string prefix = SheetPrefix(aRange.Workbook()->SheetName(aRange.SheetIndex()));
    std::string areas;
    for (const CellArea& area : aRange.Areas())
        areas += (areas.empty() ? "" : ",") + prefix + AbsoluteAddress(area);
    return aRange.Areas().size() == 1 ? "=" + areas : "=(" + areas + ")";
}

// What a given RefersTo stands for, as formula text: a Range of the workbook as its absolute
// reference, a text starting with "=" as the formula it is, another text as a text constant, a
// number or a Boolean as itself.
// aSlot is where the value stands in the call's arguments, for a type mismatch.
std::string GivenDefinition(const WorkbookDocument& aWorkbook, const VARIANT& aGiven, UINT aSlot)
{
    if (aGiven.vt == VT_DISPATCH) {
        const RangeObject* range = ModelObject::Implementation<RangeObject>(aGiven);
        if (range == nullptr)
            throw com::DispatchFault(DISP_E_TYPEMISMATCH, aSlot);
        if (range->Workbook().get() != &aWorkbook)
            throw com::Refusal(); // a link to another workbook, which the server does not keep
        return RangeDefinition(*range);
    }
    if (aGiven.vt == VT_BSTR) {
        const std::string text = com::Utf8FromBstr(aGiven.bstrVal);
        if (text.starts_with('='))
            return text;
        std::string quoted = "=\"";
        for (const char character : text)
            quoted += character == '"' ? std::string("\"\"") : std::string(1, character);
        return quoted + "\"";
    }
    if (aGiven.vt == VT_BOOL)
        return aGiven.boolVal != VARIANT_FALSE ? "=TRUE" : "=FALSE";
    const std::optional<std::string> text = com::AsText(aGiven);
    if (!text)
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, aSlot);
    return "=" + *text;
}

// The definition as the workbook keeps it: canonical, a reference without a sheet given the
// sheet it was meant on (the active one, or the name's own sheet), relative references as seen
// from A1 rather than from the active cell they were written at (one row up from B2 is kept as
// one row up from A1: the last row), as the application and its files keep them.
std::string KeptDefinition(const WorkbookDocument& aWorkbook, std::string_view aText, std::uint32_t aSheet,
                           std::optional<CellAddress> aSeenFrom = std::nullopt)
{
    try {
        formula::AcceptedFormula accepted = aWorkbook.Accept(aText);
        for (formula::Node& node : accepted.tree.nodes)
            if (auto* reference = std::get_if<formula::Reference>(&node.payload);
                reference && reference->sheets.empty() && !reference->deleted && !reference->sheetDeleted)
                reference->sheets = {aWorkbook.SheetName(aSheet)};
        const CellAddress from = aSeenFrom.value_or(aWorkbook.ActiveCell(aWorkbook.ActiveSheet()));
        formula::WrapFormula(accepted.tree, -std::int64_t{from.row}, -std::int64_t{from.column});
        return formula::AcceptTree(std::move(accepted.tree)).text;
    } catch (const formula::FormulaError&) {
        throw com::Refusal(kInvalidFormula);
    }
}

// A kept definition as seen from the active cell, as RefersTo shows it: a relative reference
// kept as one row up from A1 reads one row up from the active cell.
std::string ShownDefinition(const WorkbookDocument& aWorkbook, const std::string& aKept)
{
    const CellAddress active = aWorkbook.ActiveCell(aWorkbook.ActiveSheet());
    if (active == CellAddress{})
        return aKept;
    try {
        formula::AcceptedFormula accepted = aWorkbook.Accept(aKept);
        formula::WrapFormula(accepted.tree, active.row, active.column);
        return formula::AcceptTree(std::move(accepted.tree)).text;
    } catch (const formula::FormulaError&) {
        return aKept; // a text read from a file that does not parse here: shown as it came
    }
}

// Where an R1C1 definition's relative references are taken from on their way to A1 style: the
// middle of the sheet, so that R[-1]C is one row up wherever the active cell is (from A1 it would
// leave the sheet).
constexpr CellAddress kR1C1Centre{kMaxRows / 2, kMaxColumns / 2};

// An R1C1 definition ("=Sheet1!R[-1]C", as the macro recorder writes them) in A1 style, as seen
// from kR1C1Centre.
std::string DefinitionFromR1C1(const WorkbookDocument& aWorkbook, const VARIANT& aGiven, UINT aSlot)
{
    if (aGiven.vt != VT_BSTR)
        return GivenDefinition(aWorkbook, aGiven, aSlot);
    const std::string text = com::Utf8FromBstr(aGiven.bstrVal);
    if (!text.starts_with('='))
        return GivenDefinition(aWorkbook, aGiven, aSlot);
    return A1FromR1C1(text, kR1C1Centre);
}

// A kept definition in R1C1 style: a relative reference kept as one row up reads R[-1]C.
std::string R1C1Definition(const WorkbookDocument& aWorkbook, const std::string& aKept)
{
    try {
        formula::AcceptedFormula accepted = aWorkbook.Accept(aKept);
        formula::WrapFormula(accepted.tree, kR1C1Centre.row, kR1C1Centre.column);
        return R1C1FromA1(formula::AcceptTree(std::move(accepted.tree)).text, kR1C1Centre);
    } catch (const formula::FormulaError&) {
        return aKept;
    }
}

// The names in a collection's order, as places in the workbook's list: by their text without
// regard to case, the workbook's own before a sheet's (nullopt sorts first). With anOnly, that
// sheet's own names alone.
std::vector<std::size_t> NameOrder(const WorkbookDocument& aWorkbook, std::optional<std::uint32_t> anOnly)
{
    const std::vector<DefinedName>& names = aWorkbook.Names();
    std::vector<std::size_t> listed;
    for (std::size_t name = 0; name < names.size(); ++name)
        if (!anOnly || names[name].sheet == anOnly)
            listed.push_back(name);
    std::ranges::stable_sort(
        listed, {}, [&](std::size_t aName) { return std::make_pair(Lower(names[aName].name), names[aName].sheet); });
    return listed;
}

} // namespace

NamesObject::NamesObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                         std::optional<WorkbookDocument::SheetId> aSheet)
    : ModelObject(kNamesMembers, "Names", std::move(anApplication), std::move(aWorkbook), aSheet)
{}

com::MemberTable NamesObject::MemberList() { return kNamesMembers; }

std::vector<std::size_t> NamesObject::Listed() const
{
    return NameOrder(*mWorkbook, mSheet ? std::optional(SheetIndex()) : std::nullopt);
}

quillmark::ole::ComPtr<IDispatch> NamesObject::Make(std::size_t aName) const
{
    const DefinedName& name = mWorkbook->Names().at(aName);
    const std::optional<WorkbookDocument::SheetId> sheet =
        name.sheet ? std::optional(mWorkbook->IdOf(*name.sheet)) : std::nullopt;
    return com::MakeObject<NameObject>(mApplication, mWorkbook, name.name, sheet);
}

void NamesObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                       UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return mSheet ? SetWorksheet(aResult) : SetWorkbook(aResult);
    case dispid::kCount: return com::SetLong(aResult, static_cast<LONG>(Listed().size()));
    case dispid::kAdd: return Add(anArguments, aResult);
    case dispid::kNewEnum: {
        std::vector<quillmark::ole::ComPtr<IDispatch>> items; // the names as they are now
        for (const std::size_t name : Listed())
            items.push_back(Make(name));
        return com::SetEnumerator(aResult, items.size(), [items](std::uint64_t anIndex, UniqueVariant& anItem) {
            com::SetObject(anItem, items[anIndex]);
        });
    }
    default: return com::SetObject(aResult, Make(Item(anArguments)));
    }
}

// Item(Index, IndexLocal, RefersTo): by place (1-based), by text ("Rate", "Sheet1!Rate"; in the
// workbook's collection a text alone finds the active sheet's own name first), or by definition.
std::size_t NamesObject::Item(const com::InvokeArguments& anArguments) const
{
    const std::vector<std::size_t> listed = Listed();
    const std::vector<DefinedName>& names = mWorkbook->Names();
    const std::optional<VARIANT> index = anArguments.Has(0)   ? anArguments.Optional(0)
                                         : anArguments.Has(1) ? anArguments.Optional(1)
                                                              : std::nullopt;
    if (!index) {
        const std::optional<std::string> refersTo = anArguments.OptionalText(2);
        if (!refersTo)
            throw com::DispatchFault(DISP_E_PARAMNOTFOUND);
        for (const std::size_t name : listed)
            if (SameText(ShownDefinition(*mWorkbook, names[name].formula), *refersTo))
                return name;
        throw com::DispatchFault(DISP_E_BADINDEX);
    }
    if (index->vt != VT_BSTR) {
        const std::optional<LONG> place = com::AsLong(*index);
        if (!place)
            anArguments.Mismatch(anArguments.Has(0) ? 0 : 1);
        if (*place < 1 || static_cast<std::size_t>(*place) > listed.size())
            throw com::DispatchFault(DISP_E_BADINDEX);
        return listed[static_cast<std::size_t>(*place - 1)];
    }
    const std::optional<std::uint32_t> collectionSheet = mSheet ? std::optional(SheetIndex()) : std::nullopt;
    const std::string text = com::Utf8FromBstr(index->bstrVal);
    std::optional<ScopedName> wanted;
    try {
        wanted = ParseScopedName(*mWorkbook, text, collectionSheet);
    } catch (const com::Refusal&) {
        throw com::DispatchFault(DISP_E_BADINDEX); // a sheet that is not there
    }
    const bool qualified = text.find('!') != std::string::npos;
    if (!qualified && !mSheet)
        if (const auto own = mWorkbook->FindName(wanted->name, mWorkbook->ActiveSheet()))
            return *own;
    if (const auto found = mWorkbook->FindName(wanted->name, wanted->sheet))
        return *found;
    throw com::DispatchFault(DISP_E_BADINDEX);
}

// Add(Name, RefersTo, Visible, ...): defines the name, in the collection's scope or the sheet
// its text names, or gives the one defined already its new definition. Macro names, shortcut keys
// and categories do not exist here; the local forms are the same as the others in this locale.
// RefersToR1C1 stands for RefersTo in R1C1 style.
void NamesObject::Add(const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    if (anArguments.Has(3) || anArguments.Has(4))
        throw com::Refusal(); // macro names and shortcut keys do not exist here
    const UINT nameIndex = anArguments.Has(kName) ? kName : kNameLocal;
    const UINT refersToIndex = anArguments.Has(kRefersTo)        ? kRefersTo
                               : anArguments.Has(kRefersToLocal) ? kRefersToLocal
                               : anArguments.Has(kRefersToR1C1)  ? kRefersToR1C1
                                                                 : kRefersToR1C1Local;
    if (!anArguments.Has(nameIndex) || !anArguments.Has(refersToIndex))
        throw com::Refusal();
    const bool r1c1 = refersToIndex == kRefersToR1C1 || refersToIndex == kRefersToR1C1Local;
    const std::optional<std::uint32_t> collectionSheet = mSheet ? std::optional(SheetIndex()) : std::nullopt;
    ScopedName scoped = ParseScopedName(*mWorkbook, anArguments.RequiredText(nameIndex), collectionSheet);
    if (!IsDefinableName(scoped.name))
        throw com::Refusal(kInvalidName);
    const std::uint32_t referencesSheet = scoped.sheet.value_or(mWorkbook->ActiveSheet());
    const VARIANT given = anArguments.Required(refersToIndex);
    const UINT slot = anArguments.SlotOf(refersToIndex);
    std::string definition = KeptDefinition(
        *mWorkbook, r1c1 ? DefinitionFromR1C1(*mWorkbook, given, slot) : GivenDefinition(*mWorkbook, given, slot),
        referencesSheet, r1c1 ? std::optional(kR1C1Centre) : std::nullopt);
    const bool visible = anArguments.OptionalBool(kVisible).value_or(true);
    const std::size_t place =
        mWorkbook->DefineName(DefinedName{scoped.name, std::move(definition), scoped.sheet, !visible});
    com::SetObject(aResult, Make(place));
}

void NameRange(const RangeObject& aRange, std::string_view aName)
{
    WorkbookDocument& workbook = *aRange.Workbook();
    ScopedName scoped = ParseScopedName(workbook, aName, std::nullopt);
    if (!IsDefinableName(scoped.name))
        throw com::Refusal(kInvalidName);
    std::string definition = KeptDefinition(workbook, RangeDefinition(aRange), aRange.SheetIndex());
    workbook.DefineName(DefinedName{std::move(scoped.name), std::move(definition), scoped.sheet, false});
}

void SetNameOfRange(UniqueVariant& aResult, const std::shared_ptr<ApplicationState>& anApplication,
                    const RangeObject& aRange)
{
    const std::shared_ptr<WorkbookDocument>& workbook = aRange.Workbook();
    const std::string definition = KeptDefinition(*workbook, RangeDefinition(aRange), aRange.SheetIndex());
    for (const std::size_t place : NameOrder(*workbook, std::nullopt)) {
        const DefinedName& name = workbook->Names()[place];
        if (!SameText(name.formula, definition))
            continue;
        const std::optional<WorkbookDocument::SheetId> sheet =
            name.sheet ? std::optional(workbook->IdOf(*name.sheet)) : std::nullopt;
        return com::SetObject(aResult, com::MakeObject<NameObject>(anApplication, workbook, name.name, sheet));
    }
    throw com::Refusal(); // no name stands for the range
}

NameObject::NameObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                       std::string aName, std::optional<WorkbookDocument::SheetId> aSheet)
    : ModelObject(kNameMembers, "Name", std::move(anApplication), std::move(aWorkbook), aSheet), mName(std::move(aName))
{}

com::MemberTable NameObject::MemberList() { return kNameMembers; }

bool NameObject::IsDisconnected() const noexcept
{
    if (ModelObject::IsDisconnected())
        return true;
    const std::optional<std::uint32_t> sheet = mSheet ? mWorkbook->IndexOf(*mSheet) : std::nullopt;
    return !mWorkbook->FindName(mName, sheet);
}

std::optional<std::uint32_t> NameObject::Scope() const { return mSheet ? std::optional(SheetIndex()) : std::nullopt; }

std::size_t NameObject::Place() const
{
    const std::optional<std::size_t> place = mWorkbook->FindName(mName, Scope());
    if (!place)
        throw com::DispatchFault(RPC_E_DISCONNECTED);
    return *place;
}

void NameObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                      UniqueVariant& aResult)
{
    const std::size_t place = Place();
    const DefinedName& name = mWorkbook->Names()[place];
    const bool put = anAccess == kPut;
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return mSheet ? SetWorksheet(aResult) : SetWorkbook(aResult);
    case dispid::kName:
        if (put)
            return Rename(anArguments.NewText());
        return com::SetText(aResult, ScopedText(*mWorkbook, name));
    case dispid::kIndex: {
        const std::vector<std::size_t> order = NameOrder(*mWorkbook, std::nullopt); // the workbook's collection
        return com::SetLong(aResult, static_cast<LONG>(std::ranges::find(order, place) - order.begin() + 1));
    }
    case dispid::kDefault:
    case dispid::kRefersTo:
    case dispid::kValue:
        if (put)
            return Redefine(anArguments, false);
        return com::SetText(aResult, ShownDefinition(*mWorkbook, name.formula));
    case dispid::kRefersToR1C1:
        if (put)
            return Redefine(anArguments, true);
        return com::SetText(aResult, R1C1Definition(*mWorkbook, name.formula));
    case dispid::kVisible:
        if (put)
            return mWorkbook->SetNameHidden(place, !anArguments.NewBool());
        return com::SetBool(aResult, !name.hidden);
    case dispid::kRefersToRange: return SetReferredRange(aResult);
    case dispid::kDelete: return mWorkbook->DeleteName(place);
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

void NameObject::Redefine(const com::InvokeArguments& anArguments, bool anR1C1)
{
    DefinedName name = mWorkbook->Names()[Place()];
    const std::uint32_t referencesSheet = Scope().value_or(mWorkbook->ActiveSheet());
    const VARIANT given = anArguments.NewValue();
    const UINT slot = anArguments.NewValueSlot();
    name.formula = KeptDefinition(
        *mWorkbook, anR1C1 ? DefinitionFromR1C1(*mWorkbook, given, slot) : GivenDefinition(*mWorkbook, given, slot),
        referencesSheet, anR1C1 ? std::optional(kR1C1Centre) : std::nullopt);
    mWorkbook->DefineName(std::move(name));
}

// A new text in the name's own scope ("Cost", or "Sheet1!Cost" for Sheet1's own), not taken there.
// A text another scope holds is refused too: the formulas following the rename would find that
// name instead (a sheet's own before the workbook's), or those using it would find this one.
void NameObject::Rename(const std::string& aText)
{
    const std::size_t place = Place();
    const ScopedName scoped = ParseScopedName(*mWorkbook, aText, Scope());
    if (scoped.sheet != Scope() || !IsDefinableName(scoped.name))
        throw com::Refusal(kInvalidName);
    const bool taken = std::ranges::any_of(mWorkbook->Names(), [&](const DefinedName& aName) {
        return &aName != &mWorkbook->Names()[place] && SameText(aName.name, scoped.name) &&
               (aName.sheet == scoped.sheet || !aName.sheet || !scoped.sheet);
    });
    if (taken)
        throw com::Refusal(kInvalidName);
    mWorkbook->RenameName(place, scoped.name);
    mName = scoped.name;
}

// The range the name stands for, when it is one area of one sheet; refused otherwise.
void NameObject::SetReferredRange(UniqueVariant& aResult) const
{
    const DefinedName& name = mWorkbook->Names()[Place()];
    std::vector<std::string> sheets;
    for (std::uint32_t sheet = 0; sheet < mWorkbook->SheetCount(); ++sheet)
        sheets.push_back(mWorkbook->SheetName(sheet));
    formula::SyntaxTree tree;
    try {
        tree = formula::ParseFormula(ShownDefinition(*mWorkbook, name.formula), formula::ParseContext{&sheets});
    } catch (const formula::FormulaError&) {
        throw com::Refusal();
    }
    const formula::Reference* reference =
        tree.nodes.size() == 1 ? std::get_if<formula::Reference>(&tree.nodes.front().payload) : nullptr;
    if (reference == nullptr || reference->deleted || reference->sheetDeleted || reference->sheets.size() > 1)
        throw com::Refusal();
    const std::optional<std::uint32_t> sheet = reference->sheets.empty() ? std::optional(mWorkbook->ActiveSheet())
                                                                         : mWorkbook->FindSheet(reference->sheets[0]);
    if (!sheet)
        throw com::Refusal();
    const CellArea area{reference->first.row, reference->first.column, reference->last.row, reference->last.column};
    com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, mWorkbook->IdOf(*sheet), area));
}

} // namespace wbs
