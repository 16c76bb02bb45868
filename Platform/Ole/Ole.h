// COM and OLE Automation for the whole project. On Windows these are the
// system's own headers; elsewhere this layer provides the same names, layouts
// and routines. Either way the counted interface pointer and the small RAII
// holders come with it.
#pragma once

#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/ComPtr.h"
#include "Platform/Ole/SystemErrorMessage.h"
#include "Platform/Ole/UniqueBstr.h"
#include "Platform/Ole/UniqueSafeArray.h"
#include "Platform/Ole/UniqueVariant.h"
