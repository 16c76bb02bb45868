#include "Server/Xls/SheetCensus.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FileError.h"
#include "Server/Xls/RecordIds.h"
#include "Server/Xls/RecordReader.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace wbs::xls {
namespace {

constexpr std::uint64_t kBudgetBase = std::uint64_t{64} << 20;
constexpr std::uint64_t kBudgetPerFileByte = 64;

// What the model's cells cost (Server/Workbook): a 16-byte stored cell in a row-chunked column
// whose vectors grow by doubling; a text of its own in the workbook's pool, with the pool's entry;
// a formula's entry in the formula table (place, text, tree, result) and its text. A shared
// string is one pool text whatever number of cells show it, so it costs once, with the table.
constexpr std::uint64_t kCellCost = 32;
constexpr std::uint64_t kPoolEntryCost = 32;
constexpr std::uint64_t kFormulaCost = 160;
constexpr std::uint64_t kRowOrColumnCost = 64;
constexpr std::uint64_t kShortText = 15;
constexpr std::uint64_t kTextOverhead = 32;
// A formula's text is longer than its tokens: a 3-byte function token names "STDEVPA(", a 7-byte
// add-in token names a function of up to 255 characters. Each cell of a shared formula has a
// text of its own, decoded relative to the cell.
constexpr std::uint64_t kFormulaTextPerTokenByte = 64;

std::uint64_t TextCost(std::uint64_t aBytes) { return aBytes > kShortText ? aBytes + kTextOverhead : 0; }

struct SheetExtent {
    std::uint32_t offset = 0;
    const SheetEntry* entry = nullptr;
};

class SheetWalk {
public:
    SheetWalk(std::string_view aStream, const Globals& aGlobals) : mStream(aStream)
    {
        mCost += aGlobals.strings.Count() * kPoolEntryCost + aGlobals.strings.BufferBytes();
    }

    // Walks the substream at aOffset up to its EOF, adding what its content costs; the position
    // after it, or nothing when it does not begin with a BOF (the reader says why). Stops as soon
    // as the walk passes aLimit (the next sheet's start), giving a position past it.
    std::optional<std::size_t> Walk(std::size_t aOffset, std::size_t aLimit)
    {
        RecordStream records(mStream, aOffset);
        Record record;
        if (!records.Next(record) || record.id != rec::kBof)
            return std::nullopt;
        int depth = 0;
        while (records.Position() <= aLimit) {
            if (!records.Next(record))
                return std::nullopt; // no EOF: the reader says so
            if (record.id == rec::kBof) {
                ++depth;
            } else if (record.id == rec::kEof) {
                if (depth == 0)
                    return records.Position();
                --depth;
            } else if (depth == 0) {
                Count(record);
            }
        }
        return records.Position();
    }

    std::uint64_t Formulas() const { return mFormulas; }

    std::uint64_t Cost() const
    {
        return mCost + mSharedFormulaCells * mLongestSharedFormula * kFormulaTextPerTokenByte;
    }

private:
    std::string_view mStream;
    std::uint64_t mCost = 0;
    std::uint64_t mSharedFormulaCells = 0;
    std::uint64_t mLongestSharedFormula = 0;
    std::uint64_t mFormulas = 0;

    static std::uint64_t BodySize(const Record& aRecord)
    {
        std::uint64_t size = 0;
        for (const std::string_view segment : aRecord.segments)
            size += segment.size();
        return size;
    }

    void Count(const Record& aRecord)
    {
        const std::string_view body = aRecord.segments.front();
        switch (aRecord.id) {
        case rec::kNumber:
        case rec::kRk:
        case rec::kBlank:
        case rec::kBoolErr:
        case rec::kLabelSst: mCost += kCellCost; break;
        case rec::kLabel:
        case rec::kString:
            mCost += kCellCost + kPoolEntryCost + TextCost(BodySize(aRecord) * 2);
            break; // UTF-8 of 16-bit characters
        case rec::kMulRk: mCost += kCellCost * (body.size() > 6 ? (body.size() - 6) / 6 : 0); break;
        case rec::kMulBlank: mCost += kCellCost * (body.size() > 6 ? (body.size() - 6) / 2 : 0); break;
        case rec::kFormula: {
            mCost += kCellCost + kFormulaCost;
            ++mFormulas;
            const std::uint64_t tokens = body.size() >= 22 ? GetU16(body, 20) : 0;
            if (tokens > 0 && body.size() > 22 && body[22] == 0x01)
                ++mSharedFormulaCells; // an exp token: text of the shared formula
            else
                mCost += TextCost(tokens * kFormulaTextPerTokenByte);
            break;
        }
        case rec::kShrFmla:
            if (body.size() >= 10)
                mLongestSharedFormula = std::max<std::uint64_t>(mLongestSharedFormula, GetU16(body, 8));
            break;
        case rec::kRow:
        case rec::kColInfo: mCost += kRowOrColumnCost; break;
        default: break;
        }
    }
};

std::string Quoted(const std::string& aName) { return "\"" + aName + "\""; }

std::string InMegabytes(std::uint64_t aBytes) { return std::to_string((aBytes + (1u << 20) - 1) >> 20) + " MB"; }

} // namespace

std::uint64_t MemoryBudget(std::uint64_t aFileSize) { return kBudgetBase + kBudgetPerFileByte * aFileSize; }

std::uint64_t CheckSheetsFitTheBudget(std::string_view aStream, const Globals& aGlobals, std::uint64_t aFileSize)
{
    std::vector<SheetExtent> sheets;
    for (const SheetEntry& entry : aGlobals.sheets)
        if (entry.isWorksheet && entry.offset < aStream.size())
            sheets.push_back({entry.offset, &entry});
    std::stable_sort(sheets.begin(), sheets.end(),
                     [](const SheetExtent& a, const SheetExtent& b) { return a.offset < b.offset; });
    const std::uint64_t budget = MemoryBudget(aFileSize);
    SheetWalk walk(aStream, aGlobals);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const bool last = i + 1 == sheets.size();
        if (!last && sheets[i + 1].offset == sheets[i].offset)
            Damaged("the sheets " + Quoted(sheets[i].entry->name) + " and " + Quoted(sheets[i + 1].entry->name) +
                    " begin at the same place in the workbook stream");
        const std::size_t limit = last ? aStream.size() : sheets[i + 1].offset;
        const std::optional<std::size_t> end = walk.Walk(sheets[i].offset, limit);
        if (end && *end > limit)
            Damaged("the sheet " + Quoted(sheets[i].entry->name) + " runs into the sheet " +
                    Quoted(sheets[i + 1].entry->name));
        if (walk.Cost() > budget)
            throw FileError("the workbook would need more than " + InMegabytes(budget) +
                            " of memory, more than a file of " + InMegabytes(aFileSize) +
                            " can hold: it is damaged or built to exhaust memory");
    }
    return walk.Formulas();
}

} // namespace wbs::xls
