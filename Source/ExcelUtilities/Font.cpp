/*
 * Reads and writes a font's colour, boldness and size by dispatch identifier: each getter converts
 * the variant that comes back, and each setter wraps its value in an OleVariant of a fixed kind.
 */
#include "Source/ExcelUtilities/Font.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/VariantConversions.h"

using namespace ExcelUtilities;

ULONG TFont::GetColor() { return ToUInt32(GetProperty(DISPID_COLOR)); }

void TFont::SetColor(ULONG aValue) { PutProperty(DISPID_COLOR, {}, OleVariant::FromUInt32(aValue)); }

bool TFont::GetBold() { return ToBoolean(GetProperty(DISPID_BOLD)); }

void TFont::SetBold(bool aValue) { PutProperty(DISPID_BOLD, {}, OleVariant::FromBool(aValue)); }

LONG TFont::GetSize() { return ToInt32(GetProperty(DISPID_SIZE)); }

void TFont::SetSize(LONG aValue) { PutProperty(DISPID_SIZE, {}, OleVariant::FromInt32(aValue)); }
