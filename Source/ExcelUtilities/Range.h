#pragma once

// A range of cells. Value reads and writes pass the variant through unchanged; the other
// properties convert to and from their native kinds. Font, Interior and the range-returning
// operations give a new wrapper owned by this range on every call.

#include "Source/ExcelUtilities/DispComponent.h"
#include "Source/ExcelUtilities/PublishedProperties.h"

#include <array>
#include <string>

class TFont;
class TInterior;

class TRange : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    LONG GetColumn();
    float GetColumnWidth();
    void SetColumnWidth(float aValue); // sent as VT_R8
    void SetColumnWidth(LONG aValue);  // sent as VT_I4
    LONG GetCount();
    TFont* GetFont();
    std::string GetFormula();
    void SetFormula(const std::string& aValue);
    LONG GetHeight();
    TInterior* GetInterior();
    LONG GetRow();
    float GetRowHeight();
    void SetRowHeight(float aValue);
    std::string GetText();
    OleVariant GetValue();
    void SetValue(const OleVariant& aValue);
    LONG GetWidth();

    // Members nothing in the program calls, kept for users of the module.
    TRange* GetColumns(LONG anIndex);
    TRange* GetRows(LONG anIndex);
    // The edge cell in aDirection (XLUP, XLDOWN, XLTOLEFT, XLTORIGHT; their bits as VT_I4).
    TRange* End_(ULONG aDirection);
    void Copy();
    void Replace(const std::string& aWhat, const std::string& aReplacement, LONG aLookAt, LONG aSearchOrder,
                 bool aMatchCase);
    void Select();

    static constexpr std::array<TPublishedProperty, 12> PublishedProperties{{
        {"Column", "LONG", false},
        {"ColumnWidth", "float", true},
        {"Count", "LONG", false},
        {"Font", "TFont*", false},
        {"Formula", "std::string", true},
        {"Height", "LONG", false},
        {"Interior", "TInterior*", false},
        {"Row", "LONG", false},
        {"RowHeight", "float", true},
        {"Text", "std::string", false},
        {"Value", "OleVariant", true},
        {"Width", "LONG", false},
    }};
};
