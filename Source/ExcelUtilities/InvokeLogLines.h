#pragma once

// The diagnostics lines of the invoke operations and the texts of their HRESULTs.

#include "Platform/Ole/Ole.h"
#include "Source/ExcelUtilities/OleVariant.h"

#include <string>

// The HRESULT as anDigits upper-case hexadecimal digits, zero-filled, its 32 bits unsigned.
std::string HResultHex(HRESULT aResult, int anDigits);

// InvokeHelper DispID="6", HResult =000000000000, aValue = "12"
std::string InvokeHelperLine(DISPID aDispID, HRESULT aResult, const Variant& aValue);
// PutProperty-Variant DispID="242", HResult =0, anArg = "20"
std::string PutPropertyLine(DISPID aDispID, HRESULT aResult, const Variant& anArg);
// CallProcedure DispID="283", HResult =0
std::string CallProcedureLine(DISPID aDispID, HRESULT aResult);
// Function GetProperty DispID="6", HResult =0
std::string GetPropertyValueLine(DISPID aDispID, HRESULT aResult);
// GetProperty DispID="572", HResult =0
std::string GetPropertyLine(DISPID aDispID, HRESULT aResult);
// GetPropertyIndex, DispID="170", Index = Sheet1, HResult =0000000000000000
std::string GetPropertyIndexLine(DISPID aDispID, const Variant& anIndex, HRESULT aResult);
// GetPropertyIndex, DispID="238", (I1, I2) = (2, 1), HResult =0
std::string GetPropertyCellLine(DISPID aDispID, LONG I1, LONG I2, HRESULT aResult);
// CallFunctionDisp DispID="181", HResult =0
std::string CallFunctionDispLine(DISPID aDispID, HRESULT aResult);
