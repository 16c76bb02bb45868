/*
 * Carries the interior colour both ways as 32 bits, under the same DISPID_COLOR that TFont uses.
 */
#include "Source/ExcelUtilities/Interior.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/VariantConversions.h"

using namespace ExcelUtilities;

ULONG TInterior::GetColor() { return ToUInt32(GetProperty(DISPID_COLOR)); }

void TInterior::SetColor(ULONG aValue) { PutProperty(DISPID_COLOR, {}, OleVariant::FromUInt32(aValue)); }
