// Information: what kind of value a cell or an argument holds.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/FunctionLibrary.h"

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// The test gets errors as ordinary values, so ISNUMBER of a cell with an error is FALSE and does
// not pass the error on.
template <bool (*kTest)(const CellValue&)>
Operand Is(CallContext& aContext, Arguments anArguments)
{
    return CellValue{kTest(aContext.Scalar(anArguments[0]))};
}

bool Blank(const CellValue& aValue) { return IsEmptyValue(aValue); }
bool Number(const CellValue& aValue) { return std::holds_alternative<double>(aValue); }
// A text of no characters is still text here, unlike an empty cell.
bool Text(const CellValue& aValue) { return std::holds_alternative<std::string>(aValue); }
bool Logical(const CellValue& aValue) { return std::holds_alternative<bool>(aValue); }
bool AnyError(const CellValue& aValue) { return IsError(aValue); }
bool NotAvailable(const CellValue& aValue) { return aValue == CellValue{CellError::NA}; }
bool ErrorButNotAvailable(const CellValue& aValue) { return IsError(aValue) && !NotAvailable(aValue); }

// ISBLANK of a left-out argument is FALSE: only an empty cell is blank.
Operand IsBlank(CallContext& aContext, Arguments anArguments)
{
    // Asked of the operand itself, before Scalar reduces it to a plain value.
    if (std::holds_alternative<MissingArgument>(anArguments[0]))
        return CellValue{false};
    return CellValue{Blank(aContext.Scalar(anArguments[0]))};
}

Operand NotAvailableValue(CallContext&, Arguments) { return CellValue{CellError::NA}; }

// TYPE: 1 number (and empty), 2 text, 4 Boolean, 16 error, 64 array.
Operand Type(CallContext& aContext, Arguments anArguments)
{
    if (std::holds_alternative<ArrayValue>(anArguments[0]))
        return CellValue{64.0};
    // Decided from the reference's shape before any cell is read: A1:B2 gives 16 whatever its
    // cells hold, while a single cell goes on to be judged by its value.
    if (const ReferenceValue* reference = std::get_if<ReferenceValue>(&anArguments[0]);
        reference && (!reference->IsSingleArea() || !reference->first.area.IsSingleCell()))
        return CellValue{16.0};
    // Variant index 2 is text, 3 a Boolean and 4 an error; empty (0) and number (1) share the
    // default.
    switch (aContext.Scalar(anArguments[0]).index()) {
    case 2: return CellValue{2.0};
    case 3: return CellValue{4.0};
    case 4: return CellValue{16.0};
    default: return CellValue{1.0};
    }
}

// Each entry gives the name, the least and most arguments, and the implementation. Entries may
// stand in any order, because the joined table is sorted by name.
constexpr FunctionSpec kInformation[] = {
    {"ISBLANK", 1, 1, IsBlank},       {"ISNUMBER", 1, 1, Is<Number>},  {"ISTEXT", 1, 1, Is<Text>},
    {"ISLOGICAL", 1, 1, Is<Logical>}, {"ISERROR", 1, 1, Is<AnyError>}, {"ISERR", 1, 1, Is<ErrorButNotAvailable>},
    {"ISNA", 1, 1, Is<NotAvailable>}, {"NA", 0, 0, NotAvailableValue}, {"TYPE", 1, 1, Type},
};

} // namespace

std::span<const FunctionSpec> InformationFunctions() { return kInformation; }

} // namespace wbs::calc
