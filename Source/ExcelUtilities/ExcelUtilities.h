#pragma once

// The automation client in one include: values, the dispatch component, the server component,
// the wrappers, the dispatch identifiers and the enumeration constants.

#include "Source/ExcelUtilities/DispComponent.h"
#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/DispServer.h"
#include "Source/ExcelUtilities/ExcelApplication.h"
#include "Source/ExcelUtilities/ExcelConstants.h"
#include "Source/ExcelUtilities/Font.h"
#include "Source/ExcelUtilities/Interior.h"
#include "Source/ExcelUtilities/OleVariant.h"
#include "Source/ExcelUtilities/PublishedProperties.h"
#include "Source/ExcelUtilities/Range.h"
#include "Source/ExcelUtilities/Sheet.h"
#include "Source/ExcelUtilities/Sheets.h"
#include "Source/ExcelUtilities/VariantConversions.h"
#include "Source/ExcelUtilities/VariantEquality.h"
#include "Source/ExcelUtilities/WorkBook.h"
#include "Source/ExcelUtilities/WorkBooks.h"
