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
#include <olectl.h>
#else
#include "Platform/Ole/Posix/BaseTypes.h"
#include "Platform/Ole/Posix/ErrorCodes.h"
#include "Platform/Ole/Posix/Functions.h"
#include "Platform/Ole/Posix/Guid.h"
#include "Platform/Ole/Posix/Interfaces.h"
#include "Platform/Ole/Posix/Variant.h"
#endif
