#pragma once

// One workbook: saving it and reaching its sheets.

#include "Source/ExcelUtilities/DispComponent.h"

#include <string>

class TSheets;

class TWorkBook : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    void Save();
    void SaveAs(const std::string& aFileName);
    // A new TSheets owned by this workbook wrapper.
    TSheets* Sheets();
};
