#pragma once

// A range's Font object.

#include "Source/ExcelUtilities/DispComponent.h"
#include "Source/ExcelUtilities/PublishedProperties.h"

#include <array>

class TFont : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    // Colours are 00BBGGRR values; their 32 bits travel as VT_I4 unchanged.
    ULONG GetColor();
    void SetColor(ULONG aValue);
    bool GetBold();
    void SetBold(bool aValue);
    LONG GetSize();
    void SetSize(LONG aValue);

    static constexpr std::array<TPublishedProperty, 3> PublishedProperties{{
        {"Color", "ULONG", true},
        {"Bold", "bool", true},
        {"Size", "LONG", true},
    }};
};
