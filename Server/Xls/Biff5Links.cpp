#include "Server/Xls/Biff5Links.h"

#include <algorithm>
#include <utility>

namespace wbs::xls {
namespace {

constexpr std::uint8_t kOwnSheetName = 0x03; // an EXTERNSHEET's first byte: a sheet of this workbook by its name
constexpr std::uint8_t kAddIn = 0x3A;         // ... the add-in functions
constexpr std::uint16_t kHidden = 0x0001;
constexpr std::uint16_t kFunction = 0x0002;
constexpr std::uint16_t kBuiltIn = 0x0020;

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
    NameSheet sheet;
    sheet.externSheet = aCursor.U16();
    sheet.sheetPlace = aCursor.U16();
    aCursor.Skip(4); // the lengths of four texts
    FileName name;
    const std::size_t characters = std::min<std::size_t>(length, aCursor.Remaining());
    if (flags & kBuiltIn)
        aCursor.Skip(characters); // Print_Area and the like, by a code: the model keeps none
    else
        name.name = aText.ToUtf8(aCursor.Bytes(characters));
    NameRecord record;
    record.definition = std::string(aCursor.Bytes(std::min<std::size_t>(definitionLength, aCursor.Remaining())));
    name.isFunction = !(flags & kBuiltIn) && (flags & kFunction);
    name.isUndefined = !(flags & kBuiltIn) && !name.isFunction &&
                       (record.definition.empty() || record.definition == std::string_view("\x1C\x1D", 2));
    record.userDefined = !(flags & kBuiltIn) && !name.isFunction && !name.isUndefined && !name.name.empty();
    record.hidden = (flags & kHidden) != 0;
    mRecords.push_back(std::move(record));
    mNameSheets.push_back(sheet);
    mLinks.names.push_back(std::move(name));
}

void Biff5Links::Resolve(const std::vector<SheetEntry>& aSheets)
{
    const auto place = [&](const std::string& aName) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < aSheets.size(); ++i)
            if (aSheets[i].name == aName)
                return i;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < mRecords.size(); ++i) {
        // A sheet's own name says its sheet through an EXTERNSHEET record, or else by its place.
        const NameSheet& sheet = mNameSheets[i];
        NameRecord& record = mRecords[i];
        if (sheet.externSheet != 0) {
            if (sheet.externSheet <= mExternSheets.size() &&
                mExternSheets[sheet.externSheet - 1].kind == ExternKind::OwnSheet)
                record.sheetPlace = place(mExternSheets[sheet.externSheet - 1].sheet);
            record.scopeKnown = record.sheetPlace.has_value();
        } else if (sheet.sheetPlace != 0) {
            record.sheetPlace = sheet.sheetPlace - 1u;
        }
    }
    ResolveNameScopes(mRecords, aSheets, mLinks);
    for (const ExternSheet& entry : mExternSheets)
        mLinks.addInNames.push_back(entry.kind == ExternKind::AddIn ? entry.names : std::vector<std::string>());
}

void Biff5Links::DefineNames(const ReadContext& aContext, WorkbookData& aWorkbook)
{
    DefineFileNames(mRecords, mLinks, aContext, aWorkbook,
                    NameDropKinds{DroppedKind::Biff5Formulas, DroppedKind::Biff5ExternalFormulas});
}

} // namespace wbs::xls
