// Tree to tokens. The tree is in postfix order already, so its nodes become tokens in their own
// order; two passes prepare what the order alone does not give. From the root down, each node's
// operand class: value where a value is computed, reference where a function takes a range,
// array inside an array argument (SUMPRODUCT(ABS(A1:A3))). And the tokens that come before a
// subtree: the name of an add-in or newer function, which the format puts before the arguments.
// IF and CHOOSE get the jump attributes the application writes, patched once their branches'
// sizes are known.

#include "Server/Xls/FormulaTokens.h"

#include "Server/Formula/FunctionTable.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Formula/SyntaxTree.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/Utf16.h"

#include <algorithm>
#include <cmath>

namespace wbs::xls {

using namespace formula;

// Finds an equal (first, last) pair or appends one, so formulas that name the same sheets share an
// entry. The result is the zero-based position in mSheetRanges. Positions are written into tokens,
// so entries may be appended but not reordered or removed once a formula has been written.
std::uint16_t FormulaLinks::SheetRange(std::uint16_t aFirst, std::uint16_t aLast)
{
    const auto entry = std::make_pair(aFirst, aLast);
    const auto found = std::find(mSheetRanges.begin(), mSheetRanges.end(), entry);
    if (found != mSheetRanges.end())
        return static_cast<std::uint16_t>(found - mSheetRanges.begin());
    // The check comes before the append, so the highest position handed out is 0xFFFE and the cast
    // below loses nothing.
    if (mSheetRanges.size() >= 0xFFFF)
        throw FormulaError("the workbook's formulas refer to more sheet ranges than the format holds");
    mSheetRanges.push_back(entry);
    return static_cast<std::uint16_t>(mSheetRanges.size() - 1);
}

// Returns the two numbers a tNameX token needs: the sheet-range entry that stands for add-ins,
// shared by all add-in names, and the name's position counted from one. Unlike Name, the
// comparison here is exact, case included.
std::pair<std::uint16_t, std::uint16_t> FormulaLinks::AddInName(std::string_view aName)
{
    const std::uint16_t entry = SheetRange(kAddInSheets, kAddInSheets);
    const auto found = std::find(mAddInNames.begin(), mAddInNames.end(), aName);
    if (found != mAddInNames.end())
        return {entry, static_cast<std::uint16_t>(found - mAddInNames.begin() + 1)};
    mAddInNames.emplace_back(aName);
    return {entry, static_cast<std::uint16_t>(mAddInNames.size())};
}

// Resolves a name as a formula on aFormulaSheet sees it. The sheet's own name wins at once,
// otherwise the first workbook-wide one is taken, and a name that belongs to another sheet is
// passed over. If nothing fits, a workbook-wide entry is added. A sheet's own name is therefore
// found only when Define has run before the formula is written. The result counts from one.
std::uint16_t FormulaLinks::Name(std::string_view aName, bool anIsFunction, std::optional<std::uint32_t> aFormulaSheet)
{
    std::optional<std::size_t> workbookName;
    for (std::size_t i = 0; i < mNames.size(); ++i) {
        if (!SameSheetName(mNames[i].name, aName)) // names, like sheet names, ignore case
            continue;
        if (aFormulaSheet && mNames[i].sheet == aFormulaSheet) {
            workbookName = i;
            break;
        }
        // Only a candidate: the loop goes on, because a name of the formula's own sheet may stand
        // later in the list and takes precedence.
        if (!mNames[i].sheet && !workbookName)
            workbookName = i;
    }
    if (workbookName) {
        // The flag only ever goes from false to true, so a later plain use of the name does not
        // undo an earlier use as a function.
        mNames[*workbookName].isFunction = mNames[*workbookName].isFunction || anIsFunction;
        return static_cast<std::uint16_t>(*workbookName + 1);
    }
    if (mNames.size() >= 0xFFFE)
        throw FormulaError("the workbook's formulas use more names than the format holds");
    mNames.push_back(DefinedName{std::string(aName), anIsFunction, std::nullopt});
    return static_cast<std::uint16_t>(mNames.size());
}

// Matches on both name and scope, so a workbook-wide name and a sheet's own name with the same
// spelling get separate entries. Defining the same pair again returns the existing number. The
// number counts from one, as in Name, and both draw from the same list.
std::uint16_t FormulaLinks::Define(std::string_view aName, std::optional<std::uint32_t> aSheet)
{
    for (std::size_t i = 0; i < mNames.size(); ++i)
        if (SameSheetName(mNames[i].name, aName) && mNames[i].sheet == aSheet)
            return static_cast<std::uint16_t>(i + 1);
    if (mNames.size() >= 0xFFFE)
        throw FormulaError("the workbook's formulas use more names than the format holds");
    mNames.push_back(DefinedName{std::string(aName), false, aSheet});
    return static_cast<std::uint16_t>(mNames.size());
}

namespace {

constexpr std::size_t kMaxTokenBytes = 1800;   // the format's limit for a cell's formula
constexpr std::size_t kMaxCallArguments = 127; // a tFuncVar counts its arguments in seven bits
constexpr std::uint16_t kAddInCall = 0x00FF;   // the built-in number that calls the function named first
constexpr std::uint16_t kSumNumber = 4;
constexpr std::uint16_t kIfNumber = 1;
constexpr std::uint16_t kChooseNumber = 100;

// These bits are combined by OR with a token's base code. The cell reference 0x04, for example,
// becomes 0x24 as reference, 0x44 as value and 0x64 as array. Any letter other than R and A counts
// as value.
std::uint8_t ClassBits(char aClass) { return aClass == 'R' ? 0x20 : aClass == 'A' ? 0x60 : 0x40; }

std::uint8_t BinaryCode(Operator anOperator)
{
    switch (anOperator) {
    case Operator::Add: return 0x03;
    case Operator::Subtract: return 0x04;
    case Operator::Multiply: return 0x05;
    case Operator::Divide: return 0x06;
    case Operator::Power: return 0x07;
    case Operator::Concatenate: return 0x08;
    case Operator::Less: return 0x09;
    case Operator::LessEqual: return 0x0A;
    case Operator::Equal: return 0x0B;
    case Operator::GreaterEqual: return 0x0C;
    case Operator::Greater: return 0x0D;
    case Operator::NotEqual: return 0x0E;
    case Operator::Intersect: return 0x0F;
    case Operator::Union: return 0x10;
    case Operator::Range: return 0x11;
    default: return 0x03;
    }
}

bool IsReferenceOperator(Operator anOperator)
{
    return anOperator == Operator::Range || anOperator == Operator::Intersect || anOperator == Operator::Union;
}

// The operands of node aNode, first to last.
std::vector<std::size_t> OperandsOf(const SyntaxTree& aTree, std::size_t aNode)
{
    std::vector<std::size_t> operands(aTree.nodes[aNode].operandCount);
    std::size_t end = aNode;
    // Works backwards, since only the last operand's position is known: its root stands right
    // before the node, and the operand before it ends just ahead of that subtree. For SUM(A1,B1+2)
    // the nodes are A1, B1, 2, + and SUM at 0 to 4. The last operand is 3, its subtree starts at
    // 1, so the first operand is 0.
    for (std::size_t k = operands.size(); k-- > 0;) {
        operands[k] = end - 1;
        end = SubtreeStart(aTree, end - 1);
    }
    return operands;
}

std::u16string Utf16Text(const std::string& aText)
{
    auto units = Utf8ToUtf16(aText);
    if (!units)
        throw FormulaError("a text in the formula is not valid UTF-8");
    return std::move(*units);
}

// Jump attributes of one IF or CHOOSE call: where they stand, to patch once the call is written.
struct Jumps {
    std::size_t conditionAttribute = 0; // tAttrIf or tAttrChoose
    // Gets one entry after the condition's attribute and one after each branch's skip. Each entry
    // is thus the start of the next branch, and the last one is the start of the call token.
    std::vector<std::size_t> branchStarts;
    std::vector<std::size_t> skips; // positions of the tAttrSkip tokens
};

// Writes one formula. Prepare fills the per-node vectors, which are indexed like mTree.nodes, and
// the writing pass then only reads them while it appends to mOut and mExtra. The tree and context
// are held by reference and must outlive the writer. The buffers are not reset, so each formula
// needs its own writer.
class TokenWriter {
public:
    TokenWriter(const SyntaxTree& aTree, const WriteContext& aContext) : mTree(aTree), mContext(aContext) {}

    WrittenFormula Run()
    {
        const std::size_t count = mTree.nodes.size();
        if (count == 0)
            throw FormulaError("the formula is empty");
        // The root gets the value class, because nothing above it asks for a reference or an
        // array. Prepare overwrites the entries of all other nodes that are operands.
        mClass.assign(count, 'V');
        mHookCall.assign(count, kNoHook);
        mHookRole.assign(count, 0);
        Prepare();
        std::size_t nextStart = 0;
        // The order inside the loop matters. Call names go out before the first node of their
        // subtree, then the node itself, then the jump attribute that follows it as an operand.
        // When an IF is itself a branch of another IF, WriteNode has patched the inner jumps by
        // the time WriteHook adds the outer attribute, so the inner distances end at the inner
        // call.
        for (std::size_t i = 0; i < count; ++i) {
            for (; nextStart < mCallStarts.size() && mCallStarts[nextStart].first == i; ++nextStart)
                WriteCallName(mCallStarts[nextStart].second);
            WriteNode(i);
            if (mHookCall[i] != kNoHook)
                WriteHook(i);
        }
        WrittenFormula written;
        // Whether the formula is volatile is known only after all calls are written, so the
        // attribute is put in front at the end. The jump distances in mOut are relative and stay
        // right when everything moves by four bytes. The explicit length keeps the zero bytes,
        // which would otherwise end the string.
        if (mVolatile)
            written.tokens = std::string("\x19\x01\x00\x00", 4);
        written.tokens += mOut;
        written.extra = std::move(mExtra);
        written.isVolatile = mVolatile;
        // The limit covers the tokens with the volatile attribute, but not the array values in
        // extra.
        if (written.tokens.size() > kMaxTokenBytes)
            throw FormulaError("the formula is too long for the Excel 97-2003 format");
        return written;
    }

private:
    static constexpr std::size_t kNoHook = static_cast<std::size_t>(-1);

    const SyntaxTree& mTree;
    const WriteContext& mContext;
    std::vector<char> mClass;
    std::vector<std::pair<std::size_t, std::size_t>> mCallStarts; // (first node, call) of calls by name
    std::vector<std::size_t> mHookCall;                           // the IF or CHOOSE whose operand ends at this node
    std::vector<std::size_t> mHookRole;                           // which operand it is
    std::vector<Jumps> mJumps;
    // Index into mJumps for each node, or kNoHook. An index is kept and not a pointer, because
    // mJumps still grows during Prepare and may move its elements.
    std::vector<std::size_t> mJumpsOfCall;
    std::string mOut;
    std::string mExtra;
    bool mVolatile = false;

    static const FunctionInfo* FunctionOf(const Node& aNode)
    {
        return formula::FunctionOf(std::get<FunctionCall>(aNode.payload));
    }

    // False for a null function too, so an unknown function takes the same path as an add-in or
    // newer one: it is called by name.
    static bool IsBuiltIn(const FunctionInfo* aFunction)
    {
        return aFunction && aFunction->storage == FunctionStorage::BuiltIn;
    }

    // From the root down: each operand's class, the calls whose name comes first, and the jumps.
    void Prepare()
    {
        mJumpsOfCall.assign(mTree.nodes.size(), kNoHook);
        // In postfix order a parent stands after its operands, so going down from the last node
        // guarantees that a node's class is final before it is passed on.
        for (std::size_t i = mTree.nodes.size(); i-- > 0;) {
            const Node& node = mTree.nodes[i];
            // Leaves have nothing to pass on. A function without arguments is let through, since
            // its name may still have to be written ahead of the call.
            if (node.operandCount == 0 && node.kind != NodeKind::Function)
                continue;
            const char context = mClass[i];
            const std::vector<std::size_t> operands = OperandsOf(mTree, i);
            switch (node.kind) {
            case NodeKind::Unary:
            case NodeKind::Binary: {
                // The operators that build references need references on both sides, even inside
                // an array argument. Other operators hand the array class down and otherwise ask
                // for values.
                const char operandClass = node.kind == NodeKind::Binary && IsReferenceOperator(node.op) ? 'R'
                                          : context == 'A'                                              ? 'A'
                                                                                                        : 'V';
                for (const std::size_t operand : operands)
                    mClass[operand] = operandClass;
                break;
            }
            case NodeKind::Parentheses: mClass[operands[0]] = context; break;
            case NodeKind::Function: PrepareCall(i, operands, context); break;
            default: break;
            }
        }
        // The writing pass walks this list once, in step with the nodes, so it must be sorted by
        // first node. For two nested calls by name around the number 1, the nodes are 0 for the
        // number, 1 for the inner call and 2 for the outer. Both start at 0, and the higher index
        // goes first, giving outer name, inner name, number, inner call, outer call.
        std::sort(mCallStarts.begin(), mCallStarts.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second; // the outer call's name first
        });
    }

    void PrepareCall(std::size_t aCall, const std::vector<std::size_t>& anOperands, char aContext)
    {
        const Node& node = mTree.nodes[aCall];
        const FunctionInfo* function = FunctionOf(node);
        for (std::size_t k = 0; k < anOperands.size(); ++k) {
            // Arguments of functions called by name are given the reference class, so a range
            // reaches the function as a range.
            char argumentClass = IsBuiltIn(function) ? function->ArgClass(k) : 'R';
            // Only value arguments turn into arrays inside an array context; an argument that
            // takes a reference keeps its class.
            if (argumentClass == 'V' && aContext == 'A')
                argumentClass = 'A';
            mClass[anOperands[k]] = argumentClass;
        }
        if (!IsBuiltIn(function)) {
            mCallStarts.emplace_back(SubtreeStart(mTree, aCall), aCall);
            return;
        }
        // Without operands there is no condition to attach an attribute to, so such a call is
        // written plainly.
        const bool jumps = (function->number == kIfNumber || function->number == kChooseNumber) && !anOperands.empty();
        if (!jumps)
            return;
        mJumpsOfCall[aCall] = mJumps.size();
        mJumps.emplace_back();
        // A node is the operand of a single parent, so one call and one role per node are enough.
        for (std::size_t k = 0; k < anOperands.size(); ++k) {
            mHookCall[anOperands[k]] = aCall;
            mHookRole[anOperands[k]] = k;
        }
    }

    void WriteCallName(std::size_t aCall)
    {
        const Node& node = mTree.nodes[aCall];
        const std::string& name = std::get<FunctionCall>(node.payload).name;
        const FunctionInfo* function = FunctionOf(node);
        if (!mContext.links)
            throw FormulaError("the function " + name + " cannot be stored here");
        // The name itself counts as the first argument of the call, which leaves room for 126 real
        // ones. WriteCall relies on this check, as the name is written before its call.
        if (node.operandCount + 1u > kMaxCallArguments)
            throw FormulaError("the function " + name + " takes more arguments than the format stores");
        if (function && function->storage == FunctionStorage::AddIn) {
            const auto [entry, number] = mContext.links->AddInName(function->storedName);
            PutU8(mOut, 0x39); // tNameX, in the reference class as the application writes it
            PutU16(mOut, entry);
            PutU16(mOut, number);
            PutU16(mOut, 0);
        } else {
            // A function missing from the table is stored under the name as it was typed.
            const std::string stored = function ? std::string(function->storedName) : name;
            PutU8(mOut, 0x23); // tName
            PutU16(mOut, mContext.links->Name(stored, true));
            PutU16(mOut, 0);
        }
        // Recorded here because WriteCall returns early for calls by name, before it looks at the
        // volatile flag.
        mVolatile = mVolatile || (function && function->isVolatile);
    }

    void WriteNode(std::size_t aNode)
    {
        const Node& node = mTree.nodes[aNode];
        switch (node.kind) {
        case NodeKind::Number: WriteNumber(std::get<double>(node.payload)); break;
        case NodeKind::Text: WriteText(std::get<std::string>(node.payload)); break;
        case NodeKind::Boolean:
            PutU8(mOut, 0x1D);
            PutU8(mOut, std::get<bool>(node.payload) ? 1 : 0);
            break;
        case NodeKind::Error:
            PutU8(mOut, 0x1C);
            // The enumerator's value goes into the file unchanged, so CellError's numbering is
            // tied to the format's error codes. WriteArray depends on it as well.
            PutU8(mOut, static_cast<std::uint8_t>(std::get<CellError>(node.payload)));
            break;
        case NodeKind::Missing: PutU8(mOut, 0x16); break;
        case NodeKind::Reference: WriteReference(std::get<Reference>(node.payload), mClass[aNode]); break;
        case NodeKind::Name:
            if (!mContext.links)
                throw FormulaError("the name " + std::get<std::string>(node.payload) + " cannot be stored here");
            PutU8(mOut, static_cast<std::uint8_t>(0x03 | ClassBits(mClass[aNode])));
            // The formula's sheet is passed on so that a name local to that sheet wins over a
            // workbook-wide one.
            PutU16(mOut, mContext.links->Name(std::get<std::string>(node.payload), false, mContext.sheet));
            PutU16(mOut, 0);
            break;
        case NodeKind::Array: WriteArray(std::get<ArrayConstant>(node.payload)); break;
        case NodeKind::Unary:
            PutU8(mOut, node.op == Operator::Percent ? 0x14 : node.op == Operator::Negate ? 0x13 : 0x12);
            break;
        case NodeKind::Binary: PutU8(mOut, BinaryCode(node.op)); break;
        case NodeKind::Parentheses: PutU8(mOut, 0x15); break;
        case NodeKind::Function: WriteCall(aNode); break;
        }
    }

    void WriteNumber(double aValue)
    {
        if (!std::isfinite(aValue))
            throw FormulaError("a number in the formula is not finite");
        // Whole numbers from 0 to 65535 fit the three-byte tInt; the rest take the nine-byte tNum.
        // So 2 becomes 1E 02 00, while 2.5 and 70000 are stored as doubles. Negative zero passes
        // the range test and is caught by signbit, since tInt would lose its sign.
        if (aValue >= 0 && aValue <= 65535 && std::floor(aValue) == aValue && !std::signbit(aValue)) {
            PutU8(mOut, 0x1E);
            PutU16(mOut, static_cast<std::uint16_t>(aValue));
        } else {
            PutU8(mOut, 0x1F);
            PutF64(mOut, aValue);
        }
    }

    void WriteText(const std::string& aText)
    {
        std::u16string units = Utf16Text(aText);
        // Counted in UTF-16 units, so a character outside the basic plane counts as two. The token
        // stores the length in one byte.
        if (units.size() > 255)
            throw FormulaError("a text in a formula may hold at most 255 characters");
        PutU8(mOut, 0x17);
        PutFileString(mOut, MakeFileString(std::move(units)), 1);
    }

    // Packs the column into the low byte, with 0x4000 for a relative column and 0x8000 for a
    // relative row. With columns counted from zero, B7 gives 0xC001, $B7 gives 0x8001 and $B$7
    // gives 0x0001. A dimension that spans the whole sheet is marked absolute, whatever the corner
    // says.
    static std::uint16_t ColumnField(const CellCorner& aCorner, bool aRowsWhole, bool aColumnsWhole)
    {
        const bool columnRelative = !aColumnsWhole && !aCorner.columnAbsolute;
        const bool rowRelative = !aRowsWhole && !aCorner.rowAbsolute;
        return static_cast<std::uint16_t>((aCorner.column & 0xFF) | (columnRelative ? 0x4000 : 0) |
                                          (rowRelative ? 0x8000 : 0));
    }

    std::uint16_t SheetIndex(const std::string& aName) const
    {
        if (mContext.sheetNames) {
            for (std::size_t i = 0; i < mContext.sheetNames->size(); ++i)
                if (SameSheetName((*mContext.sheetNames)[i], aName))
                    return static_cast<std::uint16_t>(i);
        }
        // Also reached when the context has no list of sheet names.
        throw FormulaError("the sheet " + aName + " does not exist");
    }

    void WriteReference(const Reference& aReference, char aClass)
    {
        const bool threeD = !aReference.sheets.empty() || aReference.sheetDeleted;
        const bool area = aReference.shape != ReferenceShape::Cell;
        std::uint8_t code = 0;
        // Deleted references have codes of their own but go through WriteCorners like the others,
        // because their tokens keep the same size.
        if (aReference.deleted)
            code = threeD ? (area ? 0x1D : 0x1C) : (area ? 0x0B : 0x0A);
        else
            code = threeD ? (area ? 0x1B : 0x1A) : (area ? 0x05 : 0x04);
        PutU8(mOut, static_cast<std::uint8_t>(code | ClassBits(aClass)));
        if (threeD) {
            if (!mContext.links)
                throw FormulaError("references to other sheets cannot be stored here");
            // Must come before the sheet names are looked up: a deleted sheet has no index, and
            // the list of names may be empty here.
            if (aReference.sheetDeleted) {
                PutU16(mOut, mContext.links->SheetRange(FormulaLinks::kDeletedSheet, FormulaLinks::kDeletedSheet));
                return WriteCorners(aReference, area);
            }
            const std::uint16_t first = SheetIndex(aReference.sheets.front());
            const std::uint16_t last = SheetIndex(aReference.sheets.back());
            // Sheets may be named in either order, but the range is stored with the lower index
            // first.
            PutU16(mOut, mContext.links->SheetRange(std::min(first, last), std::max(first, last)));
        }
        WriteCorners(aReference, area);
    }

    void WriteCorners(const Reference& aReference, bool anArea)
    {
        const bool area = anArea;
        const bool wholeColumns = aReference.shape == ReferenceShape::Columns;
        const bool wholeRows = aReference.shape == ReferenceShape::Rows;
        if (area) {
            // An area is stored as first row, last row, first column, last column, not corner by
            // corner. Whole columns such as A:C ignore the rows in the corners and run from 0 to
            // the last row of the sheet.
            PutU16(mOut, static_cast<std::uint16_t>(wholeColumns ? 0 : aReference.first.row));
            PutU16(mOut, static_cast<std::uint16_t>(wholeColumns ? kMaxRows - 1 : aReference.last.row));
            // Copies, so that whole rows can get the full span of columns without changing the
            // tree.
            CellCorner first = aReference.first;
            CellCorner last = aReference.last;
            if (wholeRows) {
                first.column = 0;
                last.column = kMaxColumns - 1;
            }
            // The flags look swapped but are not: a reference to whole columns spans all rows, so
            // wholeColumns answers ColumnField's question about the rows.
            PutU16(mOut, ColumnField(first, wholeColumns, wholeRows));
            PutU16(mOut, ColumnField(last, wholeColumns, wholeRows));
        } else {
            PutU16(mOut, static_cast<std::uint16_t>(aReference.first.row));
            PutU16(mOut, ColumnField(aReference.first, false, false));
        }
    }

    // tArray holds only a placeholder; the values follow all the tokens, in the order of the arrays.
    void WriteArray(const ArrayConstant& anArray)
    {
        // Each size is stored less one, so that the largest still fits its field, and a size of
        // zero would wrap around.
        if (anArray.columns == 0 || anArray.columns > kMaxColumns || anArray.rows == 0 || anArray.rows > kMaxRows)
            throw FormulaError("an array constant of this size cannot be stored");
        PutU8(mOut, 0x60);
        mOut.append(7, '\0');
        PutU8(mExtra, static_cast<std::uint8_t>(anArray.columns - 1));
        PutU16(mExtra, static_cast<std::uint16_t>(anArray.rows - 1));
        for (const ArrayElement& element : anArray.elements) {
            if (const auto* number = std::get_if<double>(&element)) {
                PutU8(mExtra, 0x01);
                PutF64(mExtra, *number);
            } else if (const auto* text = std::get_if<std::string>(&element)) {
                std::u16string units = Utf16Text(*text);
                if (units.size() > 255)
                    throw FormulaError("a text in a formula may hold at most 255 characters");
                PutU8(mExtra, 0x02);
                PutFileString(mExtra, MakeFileString(std::move(units)), 2);
            } else {
                const bool isBoolean = std::holds_alternative<bool>(element);
                PutU8(mExtra, isBoolean ? 0x04 : 0x10);
                PutU8(mExtra, isBoolean ? (std::get<bool>(element) ? 1 : 0)
                                        : static_cast<std::uint8_t>(std::get<CellError>(element)));
                // Pads the value to eight bytes, so that booleans and errors take as much room as
                // a number.
                mExtra.append(7, '\0');
            }
        }
    }

    // An array context wins over the function's own class. A reference is returned only if the
    // context wants one and the function can give one. A function missing from the table yields a
    // value outside an array context.
    static char CallClass(const FunctionInfo* aFunction, char aContext)
    {
        if (aContext == 'A' || (aFunction && aFunction->returnClass == 'A'))
            return 'A';
        if (aContext == 'R' && aFunction && aFunction->returnClass == 'R')
            return 'R';
        return 'V';
    }

    void WriteCall(std::size_t aCall)
    {
        const Node& node = mTree.nodes[aCall];
        const FunctionInfo* function = FunctionOf(node);
        const std::size_t arguments = node.operandCount;
        const std::uint8_t classBits = ClassBits(CallClass(function, mClass[aCall]));
        if (!IsBuiltIn(function)) {
            PutU8(mOut, static_cast<std::uint8_t>(0x02 | classBits));
            PutU8(mOut, static_cast<std::uint8_t>(arguments + 1));
            PutU16(mOut, kAddInCall);
            return;
        }
        mVolatile = mVolatile || function->isVolatile;
        if (function->number == kSumNumber && arguments == 1) {
            // This form replaces the whole call token and carries neither class bits nor a
            // function number.
            mOut.append("\x19\x10\x00\x00", 4); // the short form of SUM of one argument
        } else if (function->FixedArgCount()) {
            PutU8(mOut, static_cast<std::uint8_t>(0x01 | classBits));
            PutU16(mOut, function->number);
        } else {
            if (arguments > kMaxCallArguments)
                throw FormulaError("the function " + std::string(function->name) +
                                   " takes more arguments than the format stores");
            PutU8(mOut, static_cast<std::uint8_t>(0x02 | classBits));
            PutU8(mOut, static_cast<std::uint8_t>(arguments));
            PutU16(mOut, function->number);
        }
        // Must follow the call token, because the skips lead past it and PatchSkips takes the
        // current end of mOut as their target.
        if (mJumpsOfCall[aCall] != kNoHook)
            PatchSkips(mJumps[mJumpsOfCall[aCall]]);
    }

    // After an operand of IF or CHOOSE: the condition is followed by tAttrIf or tAttrChoose, each
    // branch by a tAttrSkip to the end of the call.
    void WriteHook(std::size_t aNode)
    {
        const std::size_t call = mHookCall[aNode];
        const std::size_t role = mHookRole[aNode];
        Jumps& jumps = mJumps[mJumpsOfCall[call]];
        const bool isChoose = std::get<FunctionCall>(mTree.nodes[call].payload).builtIn == kChooseNumber;
        if (role == 0) {
            jumps.conditionAttribute = mOut.size();
            if (isChoose) {
                const std::uint16_t choices = static_cast<std::uint16_t>(mTree.nodes[call].operandCount - 1);
                mOut.append("\x19\x04", 2);
                // The attribute holds the number of choices and then a table with one entry more,
                // for the call itself. The zeros reserve the table's room, so later patches do not
                // move anything.
                PutU16(mOut, choices);
                mOut.append((std::size_t{choices} + 1) * 2, '\0');
            } else {
                mOut.append("\x19\x02\x00\x00", 4);
            }
        } else {
            jumps.skips.push_back(mOut.size());
            mOut.append("\x19\x08\x00\x00", 4);
            // The distance counts from the end of the attribute. In IF(A1,2,3) the condition takes
            // bytes 0 to 4, tAttrIf 5 to 8, the number 2 bytes 9 to 11 and its skip 12 to 15,
            // which gives 16 - 5 - 4 = 7. Without a false branch, the jump lands on the call
            // token.
            if (!isChoose && role == 1) // tAttrIf jumps over the true branch and its skip
                SetU16At(mOut, jumps.conditionAttribute + 2,
                         static_cast<std::uint16_t>(mOut.size() - jumps.conditionAttribute - 4));
        }
        jumps.branchStarts.push_back(mOut.size());
    }

    // Overwrites the reserved fields in place, so the positions noted in aJumps stay valid. A
    // distance too large for sixteen bits would need a formula far beyond kMaxTokenBytes, which
    // Run rejects.
    void PatchSkips(const Jumps& aJumps)
    {
        const std::size_t end = mOut.size();
        // A skip stores the distance from its own end to the end of the call, less one. In
        // IF(A1,2,3) the skips stand at 12 and 19 and the call ends at 27, which gives 10 and 3.
        for (const std::size_t skip : aJumps.skips)
            SetU16At(mOut, skip + 2, static_cast<std::uint16_t>(end - skip - 4 - 1));
        if (mOut[aJumps.conditionAttribute + 1] != 0x04)
            return;
        // CHOOSE's table: where each choice starts, then where the call starts, from the table.
        const std::size_t table = aJumps.conditionAttribute + 4;
        const std::size_t entries = aJumps.branchStarts.size(); // after the index and each choice
        // In CHOOSE(A1,2,3) the table starts at byte 9 and takes six bytes. The choices start at
        // 15 and 22 and the call at 29, so the entries are 6, 13 and 20. There are as many starts
        // as operands, which is the number of entries WriteHook reserved.
        for (std::size_t k = 0; k < entries; ++k)
            SetU16At(mOut, table + 2 * k, static_cast<std::uint16_t>(aJumps.branchStarts[k] - table));
    }
};

} // namespace

WrittenFormula WriteFormulaTokens(const SyntaxTree& aTree, const WriteContext& aContext)
{
    return TokenWriter(aTree, aContext).Run();
}

} // namespace wbs::xls
