/*
 * Builds one line of text for each kind of invoke operation, from the dispatch identifier, the
 * HRESULT and, for some, the value or index involved. Head writes the shared start, and each
 * function appends its own fields. Nothing is written out here; the caller gets the string.
 */
#include "Source/ExcelUtilities/InvokeLogLines.h"

#include "Source/ExcelUtilities/VarToStr.h"

#include <cstdio>

namespace {

std::string Decimal(LONG aValue) { return std::to_string(aValue); }

// The common start: <aPrefix>"<aDispID>"
std::string Head(const char* aPrefix, DISPID aDispID)
{
    std::string line(aPrefix);
    line += '"';
    line += Decimal(aDispID);
    line += '"';
    return line;
}

} // namespace

// The width is a minimum, so a failure keeps its eight digits and gains zeros: 0x80020009 with 12
// digits gives "000080020009". The decimal lines show the same result as -2147352567.
std::string HResultHex(HRESULT aResult, int anDigits)
{
    char text[24];
    // snprintf returns the length it wanted to write, so anDigits must stay below 24 to match the
    // buffer; the callers here pass 12 and 16.
    const int length =
        std::snprintf(text, sizeof text, "%0*X", anDigits, static_cast<unsigned>(static_cast<ULONG>(aResult)));
    return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::string InvokeHelperLine(DISPID aDispID, HRESULT aResult, const Variant& aValue)
{
    return Head("InvokeHelper DispID=", aDispID) + ", HResult =" + HResultHex(aResult, 12) + ", aValue = \"" +
           VarToLogStr(aValue) + '"';
}

std::string PutPropertyLine(DISPID aDispID, HRESULT aResult, const Variant& anArg)
{
    return Head("PutProperty-Variant DispID=", aDispID) + ", HResult =" + Decimal(aResult) + ", anArg = \"" +
           VarToLogStr(anArg) + '"';
}

std::string CallProcedureLine(DISPID aDispID, HRESULT aResult)
{
    return Head("CallProcedure DispID=", aDispID) + ", HResult =" + Decimal(aResult);
}

std::string GetPropertyValueLine(DISPID aDispID, HRESULT aResult)
{
    return Head("Function GetProperty DispID=", aDispID) + ", HResult =" + Decimal(aResult);
}

std::string GetPropertyLine(DISPID aDispID, HRESULT aResult)
{
    return Head("GetProperty DispID=", aDispID) + ", HResult =" + Decimal(aResult);
}

std::string GetPropertyIndexLine(DISPID aDispID, const Variant& anIndex, HRESULT aResult)
{
    // The index is logged without quotes, unlike the values in the InvokeHelper and PutProperty
    // lines.
    return Head("GetPropertyIndex, DispID=", aDispID) + ", Index = " + VarToLogStr(anIndex) +
           ", HResult =" + HResultHex(aResult, 16);
}

std::string GetPropertyCellLine(DISPID aDispID, LONG I1, LONG I2, HRESULT aResult)
{
    return Head("GetPropertyIndex, DispID=", aDispID) + ", (I1, I2) = (" + Decimal(I1) + ", " + Decimal(I2) +
           "), HResult =" + Decimal(aResult);
}

std::string CallFunctionDispLine(DISPID aDispID, HRESULT aResult)
{
    return Head("CallFunctionDisp DispID=", aDispID) + ", HResult =" + Decimal(aResult);
}
