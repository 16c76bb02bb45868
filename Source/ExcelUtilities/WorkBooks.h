#pragma once

// The application's Workbooks collection. Each call returns a new TWorkBook owned by this
// collection wrapper; callers never free it.

#include "Source/ExcelUtilities/DispComponent.h"

#include <string>

class TWorkBook;

class TWorkBooks : public TDispComponent {
public:
    using TDispComponent::TDispComponent;

    // A new empty workbook.
    TWorkBook* Add();
    // A new workbook based on the file aFileName (the file serves as its template).
    TWorkBook* Open(const std::string& aFileName);
};
