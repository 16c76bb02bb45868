/*
 * Maps each range member to a dispatch identifier and a conversion. Plain values pass through
 * GetProperty and a converter, or through a factory and PutProperty; methods go through
 * CallProcedure. Members that yield an object receive an IDispatch in a local ComPtr and wrap it
 * with CreateOwned, which makes this range the owner. Freeing a range therefore also ends the
 * wrappers obtained from it.
 */
#include "Source/ExcelUtilities/Range.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/Font.h"
#include "Source/ExcelUtilities/Interior.h"
#include "Source/ExcelUtilities/VariantConversions.h"

using namespace ExcelUtilities;

LONG TRange::GetColumn() { return ToInt32(GetProperty(DISPID_COLUMN)); }

float TRange::GetColumnWidth() { return ToSingle(GetProperty(DISPID_COLUMNWIDTH)); }

// The width is handed over as the second argument, the place where other setters such as
// SetFormula pass an empty one and put their value third.
void TRange::SetColumnWidth(float aValue) { PutProperty(DISPID_COLUMNWIDTH, OleVariant::FromSingle(aValue)); }

void TRange::SetColumnWidth(LONG aValue) { PutProperty(DISPID_COLUMNWIDTH, OleVariant::FromInt32(aValue)); }

LONG TRange::GetCount() { return ToInt32(GetProperty(DISPID_COUNT)); }

TFont* TRange::GetFont()
{
    quillmark::ole::ComPtr<IDispatch> font;
    GetProperty(DISPID_FONT, font);
    // Calling this in a loop gathers wrappers until the range is freed, so keep the pointer when
    // several font settings are needed.
    return CreateOwned<TFont>(*this, font.Get());
}

std::string TRange::GetFormula() { return ToByteString(GetProperty(DISPID_FORMULA)); }

void TRange::SetFormula(const std::string& aValue) { PutProperty(DISPID_FORMULA, {}, OleVariant::FromString(aValue)); }

// Height and Width are converted to whole numbers, while RowHeight and ColumnWidth are read as
// float.
LONG TRange::GetHeight() { return ToInt32(GetProperty(DISPID_HEIGHT)); }

TInterior* TRange::GetInterior()
{
    quillmark::ole::ComPtr<IDispatch> interior;
    GetProperty(DISPID_INTERIOR, interior);
    return CreateOwned<TInterior>(*this, interior.Get());
}

LONG TRange::GetRow() { return ToInt32(GetProperty(DISPID_ROW)); }

float TRange::GetRowHeight() { return ToSingle(GetProperty(DISPID_ROWHEIGHT)); }

void TRange::SetRowHeight(float aValue) { PutProperty(DISPID_ROWHEIGHT, OleVariant::FromSingle(aValue)); }

std::string TRange::GetText() { return ToByteString(GetProperty(DISPID_TEXT)); }

// No converter runs here, so the caller must check the kind of the result, which depends on what
// the server returned.
OleVariant TRange::GetValue() { return GetProperty(ExcelUtilities::DISPID_VALUE); }

void TRange::SetValue(const OleVariant& aValue) { PutProperty(ExcelUtilities::DISPID_VALUE, {}, aValue); }

LONG TRange::GetWidth() { return ToInt32(GetProperty(DISPID_WIDTH)); }

TRange* TRange::GetColumns(LONG anIndex)
{
    quillmark::ole::ComPtr<IDispatch> columns;
    // The index travels with the property read as a VT_I4 argument, so the server picks the column
    // and no full column set is wrapped first.
    GetProperty(DISPID_COLUMNS, OleVariant::FromInt32(anIndex), columns);
    return CreateOwned<TRange>(*this, columns.Get());
}

TRange* TRange::GetRows(LONG anIndex)
{
    quillmark::ole::ComPtr<IDispatch> rows;
    GetProperty(DISPID_ROWS, OleVariant::FromInt32(anIndex), rows);
    return CreateOwned<TRange>(*this, rows.Get());
}

TRange* TRange::End_(ULONG aDirection)
{
    quillmark::ole::ComPtr<IDispatch> edge;
    GetProperty(DISPID_END, OleVariant::FromUInt32(aDirection), edge);
    return CreateOwned<TRange>(*this, edge.Get());
}

void TRange::Copy() { CallProcedure(DISPID_COPY); }

void TRange::Replace(const std::string& aWhat, const std::string& aReplacement, LONG aLookAt, LONG aSearchOrder,
                     bool aMatchCase)
{
    // The arguments carry no names, so their order alone gives them meaning and must stay the
    // order of the parameters. The vector is moved into the call and is not used afterwards.
    std::vector<OleVariant> arguments;
    arguments.push_back(OleVariant::FromString(aWhat));
    arguments.push_back(OleVariant::FromString(aReplacement));
    arguments.push_back(OleVariant::FromInt32(aLookAt));
    arguments.push_back(OleVariant::FromInt32(aSearchOrder));
    arguments.push_back(OleVariant::FromBool(aMatchCase));
    CallProcedure(DISPID_REPLACE, std::move(arguments));
}

void TRange::Select() { CallProcedure(DISPID_SELECT); }
