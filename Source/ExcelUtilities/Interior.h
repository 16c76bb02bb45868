#pragma once

// A range's Interior object; its colour is offered as two operations, not as a property.

#include "Source/ExcelUtilities/DispComponent.h"

class TInterior : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    // Colours are 00BBGGRR values; their 32 bits travel as VT_I4 unchanged.
    ULONG GetColor();
    void SetColor(ULONG aValue);
};
