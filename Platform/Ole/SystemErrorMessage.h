// The system's message text for an HRESULT, as FormatMessage gives it, without
// the trailing line break ("Invalid class string", "Class not registered").
// A code the system has no text for gives "Unknown error 0x80040201".
#pragma once

#include <string>

#include "Platform/Ole/ComBase.h"

#ifdef _WIN32
#include <cstdio>
#endif

namespace quillmark::ole {

std::string UnknownErrorMessage(HRESULT aCode);

#ifdef _WIN32
inline std::string UnknownErrorMessage(HRESULT aCode)
{
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08lX", static_cast<unsigned long>(aCode));
    return text;
}

inline std::string SystemErrorMessage(HRESULT aCode)
{
    char buffer[1024];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(aCode), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? UnknownErrorMessage(aCode) : text;
}
#else
std::string SystemErrorMessage(HRESULT aCode);
#endif

} // namespace quillmark::ole
