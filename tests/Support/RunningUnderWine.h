#pragma once
// Whether this Windows program runs under Wine (whose ntdll exports wine_get_version), for the
// few cases where Wine answers differently from the Windows documentation: those tests say why
// and skip under Wine only. Always false on POSIX systems.

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillmark::test {

inline bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace quillmark::test
