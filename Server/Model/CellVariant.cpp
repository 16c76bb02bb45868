/*
 * Translates between cell values and the variants a client sends and receives. Reading maps each
 * kind of value to one variant type, and writing does the reverse but may answer nothing, which
 * means the variant cannot be put in a cell. Both directions use the same error code formula, so
 * an error read from a cell can be written back.
 */
#include "Server/Model/CellVariant.h"

#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"

#include <array>

namespace wbs {
namespace {

// The sum is 0x800A07D0; an enumerator of 7, for example, would give 0x800A07D7.
constexpr std::uint32_t kErrorBase = 0x800A0000u + 2000u;

} // namespace

SCODE ErrorCode(CellError anError) { return static_cast<SCODE>(kErrorBase + static_cast<std::uint32_t>(anError)); }

std::optional<CellError> ErrorFromCode(SCODE aCode)
{
    // The reverse lookup finds only errors listed here, so a new one has to be added or its code
    // is refused on writing.
    static constexpr std::array errors{CellError::Null, CellError::Div0, CellError::Value, CellError::Ref,
                                       CellError::Name, CellError::Num,  CellError::NA};
    for (CellError error : errors)
        if (ErrorCode(error) == aCode)
            return error;
    return std::nullopt;
}

void SetCellResult(quillmark::ole::UniqueVariant& aResult, const CellValue& aValue)
{
    if (const double* number = std::get_if<double>(&aValue))
        com::SetNumber(aResult, *number);
    else if (const std::string* text = std::get_if<std::string>(&aValue))
        com::SetText(aResult, *text);
    else if (const bool* flag = std::get_if<bool>(&aValue))
        com::SetBool(aResult, *flag);
    else if (const CellError* error = std::get_if<CellError>(&aValue))
        com::SetError(aResult, ErrorCode(*error));
    else
        aResult.Clear();
}

std::optional<CellInput> InputFromVariant(const VARIANT& aValue)
{
    switch (aValue.vt) {
    case VT_EMPTY:
    case VT_NULL: return CellInput{};
    case VT_BSTR: return InterpretTypedText(com::Utf8FromBstr(aValue.bstrVal));
    // Any nonzero value counts as true, not just VARIANT_TRUE.
    case VT_BOOL: return CellInput{aValue.boolVal != VARIANT_FALSE, {}};
    case VT_ERROR:
        if (const auto error = ErrorFromCode(aValue.scode))
            return CellInput{*error, {}};
        return std::nullopt;
    case VT_DISPATCH: {
        // An object writes its default value, as "Range("B1") = Range("A1")" does.
        const std::optional<quillmark::ole::UniqueVariant> value = com::DefaultValueOf(aValue);
        // Recurses on the default value, so it follows the same rules as a value passed directly.
        return value ? InputFromVariant(*value->Get()) : std::nullopt;
    }
    default: break;
    }
    if (const auto number = com::AsDouble(aValue))
        return CellInput{*number, {}};
    return std::nullopt;
}

} // namespace wbs
