// Tokens to tree: one pass over the token array, each token appending its node to the tree
// builder, so the time is linear in the tokens however deep the formula nests. The name of an
// add-in or newer function comes before its arguments; it waits on a stack of its own, with the
// number of operands that were pending below it, until its call takes it.

#include "Server/Xls/FormulaTokens.h"

#include "Server/Formula/FunctionTable.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Formula/TreeBuilder.h"
#include "Server/Formula/TreeRules.h"
#include "Server/Workbook/CellErrors.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace wbs::xls {

using namespace formula;

namespace {

constexpr std::uint16_t kAddInCall = 0x00FF;
constexpr std::uint16_t kSumNumber = 4;

// A byte cursor that never reads past its end: a read beyond it marks the cursor failed.
class Bytes {
public:
    explicit Bytes(std::string_view aBytes) : mBytes(aBytes) {}

    bool AtEnd() const { return mAt >= mBytes.size(); }
    bool Failed() const { return mFailed; }
    bool Has(std::size_t aCount) const { return !mFailed && mBytes.size() - mAt >= aCount; }

    std::uint8_t U8() { return Has(1) ? GetU8(mBytes, mAt++) : Fail(); }
    std::uint16_t U16()
    {
        if (!Has(2))
            return Fail();
        mAt += 2;
        return GetU16(mBytes, mAt - 2);
    }
    double F64()
    {
        if (!Has(8))
            return Fail();
        mAt += 8;
        return GetF64(mBytes, mAt - 8);
    }
    void Skip(std::size_t aCount)
    {
        if (Has(aCount))
            mAt += aCount;
        else
            Fail();
    }
    std::string_view Take(std::size_t aCount)
    {
        if (!Has(aCount)) {
            Fail();
            return {};
        }
        mAt += aCount;
        return mBytes.substr(mAt - aCount, aCount);
    }

private:
    std::string_view mBytes;
    std::size_t mAt = 0;
    bool mFailed = false;

    std::uint8_t Fail()
    {
        mFailed = true;
        mAt = mBytes.size();
        return 0;
    }
};

std::optional<CellError> KnownError(std::uint8_t aCode)
{
    const auto error = static_cast<CellError>(aCode);
    if (CellErrorText(error).empty())
        return std::nullopt;
    return error;
}

// A string of the format: characters of one byte (Latin-1) or two (UTF-16), as the flags say.
std::optional<std::string> Characters(Bytes& aBytes, std::size_t aCount)
{
    const std::uint8_t flags = aBytes.U8();
    if (flags & ~0x01)
        return std::nullopt; // rich text or phonetics do not belong in a formula
    if (flags & 0x01) {
        std::u16string units;
        units.reserve(aCount);
        for (std::size_t i = 0; i < aCount && !aBytes.Failed(); ++i)
            units.push_back(static_cast<char16_t>(aBytes.U16()));
        if (aBytes.Failed())
            return std::nullopt;
        return Utf16ToUtf8(units);
    }
    const std::string_view bytes = aBytes.Take(aCount);
    if (aBytes.Failed())
        return std::nullopt;
    return Latin1ToUtf8(bytes);
}

struct CallName {
    std::string name;
    std::size_t operandsBelow; // operands pending when the name came
};

class TokenReader {
public:
    // The builder and the stack of names are a thread's own, kept from one formula to the next:
    // reading a formula allocates only the tree it gives.
    TokenReader(std::string_view aTokens, std::string_view anExtra, const ReadContext& aContext, TreeBuilder& aBuilder,
                std::vector<CallName>& aCallNames)
        : mTokens(aTokens), mExtra(anExtra), mContext(aContext), mBuilder(aBuilder), mCallNames(aCallNames)
    {
        mBuilder.Clear();
        mCallNames.clear();
    }

    std::optional<SyntaxTree> Run()
    {
        while (!mTokens.AtEnd()) {
            if (!Step() || mTokens.Failed())
                return std::nullopt;
        }
        if (mBuilder.PendingOperands() != 1 || !mCallNames.empty() || !FollowsTypedRules(mBuilder.Tree()))
            return std::nullopt;
        return mBuilder.TakeExact();
    }

private:
    Bytes mTokens;
    Bytes mExtra;
    const ReadContext& mContext;
    TreeBuilder& mBuilder;
    std::vector<CallName>& mCallNames;

    // Operands an operator or call may take: those above the latest function name.
    std::size_t Available() const
    {
        const std::size_t below = mCallNames.empty() ? 0 : mCallNames.back().operandsBelow;
        return mBuilder.PendingOperands() - below;
    }

    bool Leaf(NodeKind aKind, decltype(Node::payload) aPayload)
    {
        Node node;
        node.kind = aKind;
        node.payload = std::move(aPayload);
        mBuilder.Leaf(std::move(node));
        return true;
    }

    bool Apply(NodeKind aKind, Operator anOperator, std::size_t anOperands)
    {
        if (Available() < anOperands)
            return false;
        Node node;
        node.kind = aKind;
        node.op = anOperator;
        return mBuilder.Apply(std::move(node), anOperands);
    }

    bool Call(std::string aName, std::uint16_t aNumber, std::size_t anArguments)
    {
        if (Available() < anArguments)
            return false;
        Node node;
        node.kind = NodeKind::Function;
        node.payload = FunctionCall{std::move(aName), aNumber};
        return mBuilder.Apply(std::move(node), anArguments);
    }

    bool BuiltInCall(std::uint16_t aNumber, std::optional<std::size_t> anArguments)
    {
        const FunctionInfo* function = FindBuiltInFunction(aNumber);
        if (!function || (!anArguments && !function->FixedArgCount()))
            return false;
        return Call(std::string(function->name), function->number, anArguments.value_or(function->minArgs));
    }

    // Function 255 calls the function whose name stands before its arguments.
    bool NamedCall(std::size_t anArguments)
    {
        if (anArguments == 0 || mCallNames.empty())
            return false;
        CallName callName = std::move(mCallNames.back());
        if (mBuilder.PendingOperands() != callName.operandsBelow + anArguments - 1)
            return false;
        mCallNames.pop_back();
        // A newer or add-in function by the name the file stores; any other keeps its own name.
        std::string name = std::move(callName.name);
        const FunctionInfo* function = FindStoredFunction(name);
        if (!function)
            function = FindFunction(name);
        std::uint16_t number = FunctionCall::kNotBuiltIn;
        if (function) {
            name = std::string(function->name);
            number = function->number;
        }
        return Call(std::move(name), number, anArguments - 1);
    }

    bool PushCallName(std::string aName)
    {
        mCallNames.push_back(CallName{std::move(aName), mBuilder.PendingOperands()});
        return true;
    }

    CellCorner Corner(std::uint16_t aRow, std::uint16_t aColumnField, bool anOffsets) const
    {
        CellCorner corner;
        corner.rowAbsolute = (aColumnField & 0x8000) == 0;
        corner.columnAbsolute = (aColumnField & 0x4000) == 0;
        corner.row = aRow;
        corner.column = aColumnField & 0xFF;
        if (anOffsets) {
            // Relative parts are signed distances from the base cell, wrapping at the grid's edges:
            // an Excel 5.0/95 sheet's 16,384 rows, where a distance past them is one upwards.
            const std::uint32_t rows = mContext.biff5 ? kBiff5Rows : kMaxRows;
            if (!corner.rowAbsolute)
                corner.row = static_cast<std::uint32_t>(
                    (std::int64_t{mContext.baseRow} + static_cast<std::int16_t>(aRow)) & (rows - 1));
            if (!corner.columnAbsolute)
                corner.column = static_cast<std::uint32_t>(
                    (std::int64_t{mContext.baseColumn} + static_cast<std::int8_t>(aColumnField & 0xFF)) &
                    (kMaxColumns - 1));
        }
        return corner;
    }

    // A corner's row and column fields in BIFF8's form. BIFF5 keeps the relative flags in the
    // row's top bits (a 14-bit row, a negative distance sign-extended) and the column in a byte.
    static std::pair<std::uint16_t, std::uint16_t> Biff8Form(std::uint16_t aRowField, std::uint8_t aColumn,
                                                             bool anOffsets)
    {
        std::uint16_t row = aRowField & 0x3FFF;
        if (anOffsets && (aRowField & 0x8000) && (aRowField & 0x2000))
            row |= 0xC000;
        return {row, static_cast<std::uint16_t>(aColumn | (aRowField & 0xC000))};
    }

    bool CellReference(std::vector<std::string> aSheets, bool anOffsets, bool aSheetDeleted = false)
    {
        std::uint16_t row = 0;
        std::uint16_t column = 0;
        if (mContext.biff5) {
            const std::uint16_t rowField = mTokens.U16();
            std::tie(row, column) = Biff8Form(rowField, mTokens.U8(), anOffsets);
        } else {
            row = mTokens.U16();
            column = mTokens.U16();
        }
        Reference reference;
        reference.first = reference.last = Corner(row, column, anOffsets);
        reference.sheets = std::move(aSheets);
        reference.sheetDeleted = aSheetDeleted;
        return Leaf(NodeKind::Reference, std::move(reference));
    }

    bool AreaReference(std::vector<std::string> aSheets, bool anOffsets, bool aSheetDeleted = false)
    {
        std::uint16_t firstRow = mTokens.U16();
        std::uint16_t lastRow = mTokens.U16();
        std::uint16_t firstColumn = 0;
        std::uint16_t lastColumn = 0;
        if (mContext.biff5) {
            const std::uint8_t first = mTokens.U8();
            const std::uint8_t last = mTokens.U8();
            std::tie(firstRow, firstColumn) = Biff8Form(firstRow, first, anOffsets);
            std::tie(lastRow, lastColumn) = Biff8Form(lastRow, last, anOffsets);
        } else {
            firstColumn = mTokens.U16();
            lastColumn = mTokens.U16();
        }
        Reference reference;
        reference.shape = ReferenceShape::Area;
        reference.first = Corner(firstRow, firstColumn, anOffsets);
        reference.last = Corner(lastRow, lastColumn, anOffsets);
        reference.sheets = std::move(aSheets);
        reference.sheetDeleted = aSheetDeleted;
        // A shared formula's corners are distances yet: they are put in order once moved to a cell.
        if (!mContext.sharedFormula)
            NormaliseReference(reference);
        return Leaf(NodeKind::Reference, std::move(reference));
    }

    std::optional<std::vector<std::string>> SheetsOf(std::uint16_t anIndex) const
    {
        if (!mContext.links || anIndex >= mContext.links->sheetRanges.size() ||
            mContext.links->sheetRanges[anIndex].empty())
            return std::nullopt;
        return mContext.links->sheetRanges[anIndex];
    }

    // BIFF5's 3-D reference: a negative EXTERNSHEET index for this workbook's own sheets, eight
    // unused bytes, then the first and last sheets by their places (-1 for a deleted sheet); a
    // positive index names another workbook's, which is not decoded.
    bool ThreeDBiff5(std::uint8_t aBase)
    {
        const auto entry = static_cast<std::int16_t>(mTokens.U16());
        mTokens.Skip(8);
        const std::uint16_t first = mTokens.U16();
        const std::uint16_t last = mTokens.U16();
        const std::vector<std::string>* names = mContext.biff5Sheets;
        if (entry > 0)
            return OtherWorkbook();
        if (entry < 0 && first == FormulaLinks::kDeletedSheet && last == FormulaLinks::kDeletedSheet)
            return DeletedSheetReference(aBase);
        if (entry == 0 || !names || first >= names->size() || last >= names->size() || (*names)[first].empty() ||
            (*names)[last].empty())
            return false;
        std::vector<std::string> sheets{(*names)[first]};
        if (last != first)
            sheets.push_back((*names)[last]);
        switch (aBase) {
        case 0x3A: return CellReference(std::move(sheets), mContext.sharedFormula);
        case 0x3B: return AreaReference(std::move(sheets), mContext.sharedFormula);
        default: {
            mTokens.Skip(aBase == 0x3C ? 3 : 6);
            Reference reference;
            reference.shape = aBase == 0x3C ? ReferenceShape::Cell : ReferenceShape::Area;
            reference.sheets = std::move(sheets);
            reference.deleted = true;
            return Leaf(NodeKind::Reference, std::move(reference));
        }
        }
    }

    bool ThreeD(std::uint8_t aBase)
    {
        if (mContext.biff5)
            return ThreeDBiff5(aBase);
        const std::uint16_t entry = mTokens.U16();
        if (mContext.links && entry < mContext.links->deletedSheets.size() && mContext.links->deletedSheets[entry])
            return DeletedSheetReference(aBase);
        const std::optional<std::vector<std::string>> sheets = SheetsOf(entry);
        if (!sheets)
            return false;
        switch (aBase) {
        case 0x3A: return CellReference(*sheets, mContext.sharedFormula);
        case 0x3B: return AreaReference(*sheets, mContext.sharedFormula);
        default: {
            mTokens.Skip(aBase == 0x3C ? 4 : 8);
            Reference reference;
            reference.shape = aBase == 0x3C ? ReferenceShape::Cell : ReferenceShape::Area;
            reference.sheets = *sheets;
            reference.deleted = true;
            return Leaf(NodeKind::Reference, std::move(reference));
        }
        }
    }

    // Cells of a sheet that was deleted: "#REF!A1", or the error alone when the cells are gone too.
    bool DeletedSheetReference(std::uint8_t aBase)
    {
        if (aBase == 0x3C || aBase == 0x3D) {
            mTokens.Skip(aBase == 0x3C ? (mContext.biff5 ? 3 : 4) : (mContext.biff5 ? 6 : 8));
            return Leaf(NodeKind::Error, CellError::Ref);
        }
        return aBase == 0x3A ? CellReference({}, mContext.sharedFormula, true)
                             : AreaReference({}, mContext.sharedFormula, true);
    }

    bool OtherWorkbook() const
    {
        if (mContext.outcome)
            mContext.outcome->otherWorkbook = true;
        return false;
    }

    bool ExternalName()
    {
        if (mContext.biff5)
            return ExternalNameBiff5();
        const std::uint16_t entry = mTokens.U16();
        const std::uint16_t number = mTokens.U16();
        mTokens.Skip(2);
        if (!mContext.links || entry >= mContext.links->addInNames.size())
            return false;
        const std::vector<std::string>& names = mContext.links->addInNames[entry]; // none for another workbook's names
        if (number == 0 || number > names.size())
            return false;
        return PushCallName(names[number - 1]);
    }

    // BIFF5's tNameX: an EXTERNSHEET index, negative for this workbook (the number is then a
    // NAME record's), positive for an EXTERNSHEET record naming an add-in or another workbook
    // (the number is then one of its EXTERNNAME records).
    bool ExternalNameBiff5()
    {
        const auto entry = static_cast<std::int16_t>(mTokens.U16());
        mTokens.Skip(8);
        const std::uint16_t number = mTokens.U16();
        mTokens.Skip(12);
        if (mTokens.Failed() || entry == 0)
            return false;
        if (entry < 0)
            return NameByNumber(number);
        const std::size_t record = static_cast<std::size_t>(entry) - 1;
        if (!mContext.links || record >= mContext.links->addInNames.size() ||
            mContext.links->addInNames[record].empty())
            return OtherWorkbook();
        const std::vector<std::string>& names = mContext.links->addInNames[record];
        if (number == 0 || number > names.size())
            return false;
        return PushCallName(names[number - 1]);
    }

    bool DefinedName()
    {
        const std::uint16_t number = mTokens.U16();
        mTokens.Skip(mContext.biff5 ? 12 : 2);
        return !mTokens.Failed() && NameByNumber(number);
    }

    // The NAME record of that number: a function's name before its arguments, or a defined name
    // where its text means this record in the formula's sheet.
    bool NameByNumber(std::uint16_t aNumber)
    {
        if (!mContext.links || aNumber == 0 || aNumber > mContext.links->names.size())
            return false;
        const FileName& name = mContext.links->names[aNumber - 1];
        if (mContext.outcome)
            mContext.outcome->namesUsed.push_back(aNumber);
        if (name.isFunction)
            return PushCallName(name.name);
        if (name.name.empty())
            return false; // a built-in name (Print_Area and the like): the model keeps none
        if (aNumber <= mContext.links->nameScopes.size()) {
            const NameScope& scope = mContext.links->nameScopes[aNumber - 1];
            if (scope.sheet ? scope.sheet != mContext.formulaSheet
                            : mContext.formulaSheet &&
                                  std::ranges::binary_search(scope.sheetsWithTheirOwn, *mContext.formulaSheet))
                return false; // another sheet's own name, or one this sheet's own hides: no text says it
        }
        return Leaf(NodeKind::Name, name.name); // the workbook's defined names keep their definitions
    }

    bool Attribute()
    {
        const std::uint8_t options = mTokens.U8();
        const std::uint16_t data = mTokens.U16();
        if (options & 0x04)
            mTokens.Skip((std::size_t{data} + 1) * 2); // CHOOSE's jump table
        if (options & 0x10)
            return Call("SUM", kSumNumber, 1); // SUM of one argument in its short form
        return true;                           // volatile marks, jumps and spaces leave the tree as it is
    }

    bool ArrayConstant()
    {
        mTokens.Skip(7);
        formula::ArrayConstant array;
        array.columns = mExtra.U8() + 1u;
        array.rows = mExtra.U16() + 1u;
        const std::size_t count = std::size_t{array.rows} * array.columns;
        if (mExtra.Failed() || !mExtra.Has(count)) // each element takes a byte at least
            return false;
        array.elements.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            switch (mExtra.U8()) {
            case 0x01: array.elements.emplace_back(mExtra.F64()); break;
            case 0x02: {
                const std::uint16_t length = mContext.biff5 ? mExtra.U8() : mExtra.U16();
                std::optional<std::string> text =
                    mContext.biff5 ? NarrowText(mExtra, length) : Characters(mExtra, length);
                if (!text)
                    return false;
                array.elements.emplace_back(std::move(*text));
                break;
            }
            case 0x04:
                array.elements.emplace_back(mExtra.U8() != 0);
                mExtra.Skip(7);
                break;
            case 0x10: {
                const std::optional<CellError> error = KnownError(mExtra.U8());
                mExtra.Skip(7);
                if (!error)
                    return false;
                array.elements.emplace_back(*error);
                break;
            }
            default: return false; // an empty element, which a typed array cannot hold
            }
            if (mExtra.Failed())
                return false;
        }
        return Leaf(NodeKind::Array, std::move(array));
    }

    // BIFF5's texts: bytes of the file's code page, without BIFF8's option byte.
    std::optional<std::string> NarrowText(Bytes& aBytes, std::size_t aCount) const
    {
        const std::string_view bytes = aBytes.Take(aCount);
        if (aBytes.Failed() || !mContext.biff5Text)
            return std::nullopt;
        return mContext.biff5Text(bytes);
    }

    bool Text()
    {
        const std::uint8_t length = mTokens.U8();
        std::optional<std::string> text = mContext.biff5 ? NarrowText(mTokens, length) : Characters(mTokens, length);
        return text && Leaf(NodeKind::Text, std::move(*text));
    }

    bool Step()
    {
        const std::uint8_t code = mTokens.U8();
        // Operand tokens come in three classes (0x20, 0x40, 0x60 added); the tree needs none.
        const std::uint8_t base = code >= 0x20 ? static_cast<std::uint8_t>((code & 0x1F) | 0x20) : code;
        switch (base) {
        case 0x03: return Apply(NodeKind::Binary, Operator::Add, 2);
        case 0x04: return Apply(NodeKind::Binary, Operator::Subtract, 2);
        case 0x05: return Apply(NodeKind::Binary, Operator::Multiply, 2);
        case 0x06: return Apply(NodeKind::Binary, Operator::Divide, 2);
        case 0x07: return Apply(NodeKind::Binary, Operator::Power, 2);
        case 0x08: return Apply(NodeKind::Binary, Operator::Concatenate, 2);
        case 0x09: return Apply(NodeKind::Binary, Operator::Less, 2);
        case 0x0A: return Apply(NodeKind::Binary, Operator::LessEqual, 2);
        case 0x0B: return Apply(NodeKind::Binary, Operator::Equal, 2);
        case 0x0C: return Apply(NodeKind::Binary, Operator::GreaterEqual, 2);
        case 0x0D: return Apply(NodeKind::Binary, Operator::Greater, 2);
        case 0x0E: return Apply(NodeKind::Binary, Operator::NotEqual, 2);
        case 0x0F: return Apply(NodeKind::Binary, Operator::Intersect, 2);
        case 0x10: return Apply(NodeKind::Binary, Operator::Union, 2);
        case 0x11: return Apply(NodeKind::Binary, Operator::Range, 2);
        case 0x12: return Apply(NodeKind::Unary, Operator::Plus, 1);
        case 0x13: return Apply(NodeKind::Unary, Operator::Negate, 1);
        case 0x14: return Apply(NodeKind::Unary, Operator::Percent, 1);
        case 0x15: return Apply(NodeKind::Parentheses, Operator::Plus, 1);
        case 0x16: return Leaf(NodeKind::Missing, std::monostate{});
        case 0x17: return Text();
        case 0x19: return Attribute();
        case 0x1C: {
            const std::optional<CellError> error = KnownError(mTokens.U8());
            return error && Leaf(NodeKind::Error, *error);
        }
        case 0x1D: return Leaf(NodeKind::Boolean, mTokens.U8() != 0);
        case 0x1E: return Leaf(NodeKind::Number, static_cast<double>(mTokens.U16()));
        case 0x1F: {
            const double number = mTokens.F64();
            return std::isfinite(number) && Leaf(NodeKind::Number, number);
        }
        case 0x20: return ArrayConstant();
        case 0x21: return BuiltInCall(mTokens.U16(), std::nullopt);
        case 0x22: {
            const std::size_t arguments = mTokens.U8() & 0x7F;
            const std::uint16_t number = mTokens.U16();
            if (number & 0x8000)
                return false; // a command of macro sheets
            return number == kAddInCall ? NamedCall(arguments) : BuiltInCall(number, arguments);
        }
        case 0x23: return DefinedName();
        case 0x24: return CellReference({}, mContext.sharedFormula);
        case 0x25: return AreaReference({}, mContext.sharedFormula);
        case 0x26: // tMemArea: the subexpression follows inline; its cached rectangles are extra data
            mTokens.Skip(6);
            mExtra.Skip(std::size_t{mExtra.U16()} * 8);
            return true;
        case 0x27: // tMemErr, tMemNoMem: the subexpression follows inline
        case 0x28: mTokens.Skip(6); return true;
        case 0x29: // tMemFunc, tMemAreaN, tMemNoMemN
        case 0x2E:
        case 0x2F: mTokens.Skip(2); return true;
        case 0x2A: mTokens.Skip(mContext.biff5 ? 3 : 4); return Leaf(NodeKind::Error, CellError::Ref);
        case 0x2B: mTokens.Skip(mContext.biff5 ? 6 : 8); return Leaf(NodeKind::Error, CellError::Ref);
        case 0x2C: return CellReference({}, true);
        case 0x2D: return AreaReference({}, true);
        case 0x39: return ExternalName();
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D: return ThreeD(base);
        default: return false; // tExp, tTbl, extended tokens and codes the format does not define
        }
    }
};

} // namespace

std::optional<SyntaxTree> ReadFormulaTokens(std::string_view aTokens, std::string_view anExtra,
                                            const ReadContext& aContext)
{
    if (aTokens.empty())
        return std::nullopt;
    thread_local TreeBuilder builder;
    thread_local std::vector<CallName> callNames;
    return TokenReader(aTokens, anExtra, aContext, builder, callNames).Run();
}

void MoveRelativeReferences(SyntaxTree& aTree, std::uint32_t aRow, std::uint32_t aColumn, std::uint32_t aRows)
{
    for (Node& node : aTree.nodes) {
        if (node.kind != NodeKind::Reference)
            continue;
        Reference& reference = std::get<Reference>(node.payload);
        if (reference.deleted)
            continue;
        const bool rows = reference.shape != ReferenceShape::Columns;
        const bool columns = reference.shape != ReferenceShape::Rows;
        for (CellCorner* corner : {&reference.first, &reference.last}) {
            if (rows && !corner->rowAbsolute)
                corner->row = (corner->row + aRow) & (aRows - 1);
            if (columns && !corner->columnAbsolute)
                corner->column = (corner->column + aColumn) & (kMaxColumns - 1);
        }
        NormaliseReference(reference);
    }
}

} // namespace wbs::xls
