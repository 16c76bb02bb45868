#include "Server/Xls/Biff5Links.h"

#include "Server/Formula/FormulaText.h"
#include "Server/Formula/TreeRules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace wbs::xls {
namespace {

constexpr std::uint8_t kOwnSheetName = 0x03; // an EXTERNSHEET's first byte: a sheet of this workbook by its name
constexpr std::uint8_t kAddIn = 0x3A;         // ... the add-in functions
constexpr std::uint16_t kHidden = 0x0001;
constexpr std::uint16_t kFunction = 0x0002;
constexpr std::uint16_t kBuiltIn = 0x0020;

std::string LowerCase(std::string aText)
{
    for (char& character : aText)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return aText;
}

} // namespace

void Biff5Links::ReadExternSheet(RecordCursor& aCursor, CodePageText& aText)
{
    ExternSheet entry;
    if (aCursor.Remaining() >= 2) {
        // The count is the name's characters after the kind byte; writers that count the kind
        // byte too give one more than the record holds.
        const std::size_t count = aCursor.U8();
        const std::uint8_t kind = aCursor.U8();
        const std::string_view name = aCursor.Bytes(std::min(count, aCursor.Remaining()));
        if (kind == kOwnSheetName) {
            entry.kind = ExternKind::OwnSheet;
            entry.sheet = aText.ToUtf8(name);
        } else if (kind == kAddIn && name.empty()) {
            entry.kind = ExternKind::AddIn;
        }
    }
    mExternSheets.push_back(std::move(entry));
}

// The names of the EXTERNSHEET before: only an add-in's are used, as function names.
void Biff5Links::ReadExternName(RecordCursor& aCursor, CodePageText& aText)
{
    if (mExternSheets.empty() || mExternSheets.back().kind != ExternKind::AddIn || aCursor.Remaining() < 7)
        return;
    aCursor.Skip(6);
    const std::size_t count = aCursor.U8();
    mExternSheets.back().names.push_back(aText.ToUtf8(aCursor.Bytes(std::min(count, aCursor.Remaining()))));
}

void Biff5Links::ReadName(RecordCursor& aCursor, CodePageText& aText)
{
    const std::uint16_t flags = aCursor.U16();
    aCursor.U8(); // keyboard shortcut
    const std::uint8_t length = aCursor.U8();
    const std::uint16_t definitionLength = aCursor.U16();
    RawBiff5Name raw;
    raw.externSheet = aCursor.U16();
    raw.sheetPlace = aCursor.U16();
    aCursor.Skip(4); // the lengths of four texts
    FileName name;
    const std::size_t characters = std::min<std::size_t>(length, aCursor.Remaining());
    if (flags & kBuiltIn)
        aCursor.Skip(characters); // Print_Area and the like, by a code: the model keeps none
    else
        name.name = aText.ToUtf8(aCursor.Bytes(characters));
    raw.definition = std::string(aCursor.Bytes(std::min<std::size_t>(definitionLength, aCursor.Remaining())));
    name.isFunction = !(flags & kBuiltIn) && (flags & kFunction);
    name.isUndefined = !(flags & kBuiltIn) && !name.isFunction &&
                       (raw.definition.empty() || raw.definition == std::string_view("\x1C\x1D", 2));
    raw.userDefined = !(flags & kBuiltIn) && !name.isFunction && !name.isUndefined && !name.name.empty();
    raw.hidden = (flags & kHidden) != 0;
    mRaw.push_back(std::move(raw));
    mLinks.names.push_back(std::move(name));
}

void Biff5Links::Resolve(const std::vector<SheetEntry>& aSheets)
{
    std::vector<std::optional<std::uint32_t>> modelSheet; // of each BOUNDSHEET place
    std::uint32_t next = 0;
    for (const SheetEntry& entry : aSheets)
        modelSheet.push_back(entry.isWorksheet ? std::optional<std::uint32_t>(next++) : std::nullopt);
    const auto place = [&](const std::string& aName) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < aSheets.size(); ++i)
            if (aSheets[i].name == aName)
                return i;
        return std::nullopt;
    };
    std::map<std::string, std::vector<std::uint32_t>> ownNames; // the sheets with an own name of each text
    mLinks.nameScopes.resize(mRaw.size());
    for (std::size_t i = 0; i < mRaw.size(); ++i) {
        RawBiff5Name& raw = mRaw[i];
        const FileName& name = mLinks.names[i];
        NameScope& scope = mLinks.nameScopes[i];
        // A sheet's own name says its sheet through an EXTERNSHEET record, or else by its place.
        std::optional<std::size_t> sheetPlace;
        if (raw.externSheet != 0) {
            if (raw.externSheet <= mExternSheets.size() &&
                mExternSheets[raw.externSheet - 1].kind == ExternKind::OwnSheet)
                sheetPlace = place(mExternSheets[raw.externSheet - 1].sheet);
            raw.scopeKnown = sheetPlace.has_value();
        } else if (raw.sheetPlace != 0) {
            sheetPlace = raw.sheetPlace - 1u;
        }
        if (sheetPlace) {
            raw.scopeKnown = *sheetPlace < modelSheet.size() && modelSheet[*sheetPlace];
            if (raw.scopeKnown)
                scope.sheet = modelSheet[*sheetPlace];
        }
        if (!raw.scopeKnown)
            scope.sheet = UINT32_MAX; // no formula's sheet: no token means it
        else if (scope.sheet && !name.isFunction)
            ownNames[LowerCase(name.name)].push_back(*scope.sheet);
    }
    for (std::size_t i = 0; i < mRaw.size(); ++i) {
        NameScope& scope = mLinks.nameScopes[i];
        if (scope.sheet || mLinks.names[i].isFunction)
            continue;
        if (const auto own = ownNames.find(LowerCase(mLinks.names[i].name)); own != ownNames.end()) {
            scope.sheetsWithTheirOwn = own->second;
            std::ranges::sort(scope.sheetsWithTheirOwn);
        }
    }
    for (const ExternSheet& entry : mExternSheets)
        mLinks.addInNames.push_back(entry.kind == ExternKind::AddIn ? entry.names : std::vector<std::string>());
}

void Biff5Links::DefineNames(const ReadContext& aContext, WorkbookData& aWorkbook)
{
    const std::size_t count = mRaw.size();
    std::vector<bool> leftOut(count, false);
    std::set<std::pair<std::string, std::optional<std::uint32_t>>> defined;
    for (std::size_t i = 0; i < count; ++i) {
        const FileName& name = mLinks.names[i];
        if (mRaw[i].userDefined)
            leftOut[i] = !mRaw[i].scopeKnown || !formula::IsValidName(name.name) ||
                         !defined.emplace(LowerCase(name.name), mLinks.nameScopes[i].sheet).second;
        if (leftOut[i])
            mLinks.names[i].name.clear();
    }
    ReadOutcome outcome;
    ReadContext context = aContext;
    context.outcome = &outcome;
    std::vector<std::string> formulas(count);
    std::vector<std::vector<std::size_t>> callers(count); // the names whose definitions call each
    // What left a name out, said once for each cause; the names calling it follow without a word.
    bool otherWorkbook = false;
    bool notRead = std::ranges::find(leftOut, true) != leftOut.end();
    for (std::size_t i = 0; i < count; ++i) {
        if (!mRaw[i].userDefined || leftOut[i])
            continue;
        outcome = ReadOutcome{};
        context.formulaSheet = mLinks.nameScopes[i].sheet;
        const std::optional<formula::SyntaxTree> tree = ReadFormulaTokens(mRaw[i].definition, {}, context);
        for (const std::uint16_t number : outcome.namesUsed)
            callers[number - 1u].push_back(i);
        if (tree) {
            formulas[i] = formula::WriteFormulaText(*tree);
            continue;
        }
        leftOut[i] = true;
        (outcome.otherWorkbook ? otherWorkbook : notRead) = true;
    }
    // A name calling one left out is left out too, and so on up its callers.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < count; ++i)
        if (leftOut[i])
            pending.push_back(i);
    while (!pending.empty()) {
        const std::size_t callee = pending.back();
        pending.pop_back();
        for (const std::size_t caller : callers[callee])
            if (!leftOut[caller]) {
                leftOut[caller] = true;
                pending.push_back(caller);
            }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!mRaw[i].userDefined)
            continue;
        FileName& name = mLinks.names[i];
        if (leftOut[i])
            name.name.clear();
        else
            aWorkbook.names.push_back(
                DefinedName{name.name, std::move(formulas[i]), mLinks.nameScopes[i].sheet, mRaw[i].hidden});
    }
    if (otherWorkbook)
        aWorkbook.dropped.Add(DroppedKind::Biff5ExternalFormulas);
    if (notRead)
        aWorkbook.dropped.Add(DroppedKind::Biff5Formulas);
}

} // namespace wbs::xls
