// The COM and OLE Automation declarations themselves, without this layer's
// C++ helpers. Include "Platform/Ole/Ole.h" instead; this exists so that the
// helper headers need not include one another through Ole.h.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
// Not <olectl.h>: its stock-property macros (DISPID_FONT, DISPID_TEXT, ...) would
// replace the client's own member constants. The two codes it has that servers use:
#ifndef SELFREG_E_TYPELIB
#define SELFREG_E_TYPELIB static_cast<HRESULT>(0x80040200L)
#endif
#ifndef SELFREG_E_CLASS
#define SELFREG_E_CLASS static_cast<HRESULT>(0x80040201L)
#endif
#else
#include "Platform/Ole/Posix/BaseTypes.h"
#include "Platform/Ole/Posix/ErrorCodes.h"
#include "Platform/Ole/Posix/Functions.h"
#include "Platform/Ole/Posix/Guid.h"
#include "Platform/Ole/Posix/Interfaces.h"
#include "Platform/Ole/Posix/Variant.h"
#endif
