// HRESULT and Win32 error codes under their Windows names and values, and the
// macros that build and test them.
#pragma once

#include "Platform/Ole/Posix/BaseTypes.h"

#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
#define FACILITY_NULL 0
#define FACILITY_RPC 1
#define FACILITY_DISPATCH 2
#define FACILITY_STORAGE 3
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
#define FACILITY_WINDOWS 8
#define FACILITY_CONTROL 10

// Only the sign decides: bit 31 makes the signed 32-bit value negative. S_FALSE (1) therefore
// counts as success.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define IS_ERROR(status) (static_cast<unsigned long>(status) >> 31 == SEVERITY_ERROR)
// Keeps the low 16 bits: E_INVALIDARG, 0x80070057, yields 0x57 = 87, the value of
// ERROR_INVALID_PARAMETER.
#define HRESULT_CODE(hr) (static_cast<HRESULT>(hr) & 0xFFFF)
#define SCODE_CODE(sc) (static_cast<SCODE>(sc) & 0xFFFF)
// Shifting a negative value brings in copies of the sign bit, and the mask removes them along with
// the severity: 0x80070057 becomes 0xFFFF8007, then 7.
#define HRESULT_FACILITY(hr) ((static_cast<HRESULT>(hr) >> 16) & 0x1FFF)
#define HRESULT_SEVERITY(hr) ((static_cast<HRESULT>(hr) >> 31) & 0x1)
// The parts are shifted as ULONG because a severity of 1 moves into bit 31. MAKE_HRESULT(1, 4,
// 0x200) gives 0x80040200. Nothing is masked, so a code above 0xFFFF would spill into the
// facility.
#define MAKE_HRESULT(sev, fac, code)                                                                                   \
    static_cast<HRESULT>((static_cast<ULONG>(sev) << 31) | (static_cast<ULONG>(fac) << 16) | static_cast<ULONG>(code))
#define MAKE_SCODE(sev, fac, code) MAKE_HRESULT(sev, fac, code)

// Wraps a Win32 code as a failure of FACILITY_WIN32: 5 becomes 0x80070005, which is
// E_ACCESSDENIED. Zero stays S_OK, and a value with bit 31 set counts as an HRESULT already and
// passes unchanged, so wrapping twice gives the same result. Only the low 16 bits of a wrapped
// code survive.
constexpr HRESULT HRESULT_FROM_WIN32(unsigned long anError)
{
    return static_cast<HRESULT>(anError) <= 0
               ? static_cast<HRESULT>(anError)
               : static_cast<HRESULT>((anError & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000);
}

namespace quillmark::ole::detail {
// The failure codes are written as unsigned hex, beyond the range of a signed 32-bit HRESULT. The
// cast keeps the bit pattern and makes them negative, as FAILED expects. Being constexpr, the
// results can serve as case labels.
constexpr HRESULT Code(std::uint32_t aValue) { return static_cast<HRESULT>(aValue); }
} // namespace quillmark::ole::detail

// Win32 error codes (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
// Equal to ERROR_SUCCESS, so one switch cannot have a case for both.
constexpr DWORD NO_ERROR = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
// Not interchangeable with ERROR_NOT_ENOUGH_MEMORY: HRESULT_FROM_WIN32 turns 14 into E_OUTOFMEMORY
// (0x8007000E) but 8 into 0x80070008, which a test for E_OUTOFMEMORY misses.
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_CANNOT_MAKE = 82;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// Generic COM codes.
constexpr HRESULT S_OK = 0;
// Passes SUCCEEDED, so a yes-or-no answer such as that of DllCanUnloadNow must be compared with
// S_OK itself.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT NOERROR = 0;
constexpr HRESULT E_NOTIMPL = quillmark::ole::detail::Code(0x80004001);
constexpr HRESULT E_NOINTERFACE = quillmark::ole::detail::Code(0x80004002);
constexpr HRESULT E_POINTER = quillmark::ole::detail::Code(0x80004003);
constexpr HRESULT E_ABORT = quillmark::ole::detail::Code(0x80004004);
constexpr HRESULT E_FAIL = quillmark::ole::detail::Code(0x80004005);
constexpr HRESULT E_UNEXPECTED = quillmark::ole::detail::Code(0x8000FFFF);
// This code and the next three are wrapped Win32 errors, equal to HRESULT_FROM_WIN32 of 5, 6, 14
// and 87.
constexpr HRESULT E_ACCESSDENIED = quillmark::ole::detail::Code(0x80070005);
constexpr HRESULT E_HANDLE = quillmark::ole::detail::Code(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = quillmark::ole::detail::Code(0x8007000E);
constexpr HRESULT E_INVALIDARG = quillmark::ole::detail::Code(0x80070057);

// Class objects and the registry.
constexpr HRESULT CLASS_E_NOAGGREGATION = quillmark::ole::detail::Code(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = quillmark::ole::detail::Code(0x80040111);
constexpr HRESULT REGDB_E_READREGDB = quillmark::ole::detail::Code(0x80040150);
constexpr HRESULT REGDB_E_WRITEREGDB = quillmark::ole::detail::Code(0x80040151);
constexpr HRESULT REGDB_E_KEYMISSING = quillmark::ole::detail::Code(0x80040152);
constexpr HRESULT REGDB_E_CLASSNOTREG = quillmark::ole::detail::Code(0x80040154);
constexpr HRESULT REGDB_E_IIDNOTREG = quillmark::ole::detail::Code(0x80040155);
// This and SELFREG_E_CLASS must keep the values that ComBase.h defines for Windows, so that
// servers answer alike on both platforms.
constexpr HRESULT SELFREG_E_TYPELIB = quillmark::ole::detail::Code(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = quillmark::ole::detail::Code(0x80040201);
constexpr HRESULT CO_E_NOTINITIALIZED = quillmark::ole::detail::Code(0x800401F0);
constexpr HRESULT CO_E_ALREADYINITIALIZED = quillmark::ole::detail::Code(0x800401F1);
constexpr HRESULT CO_E_CLASSSTRING = quillmark::ole::detail::Code(0x800401F3);
constexpr HRESULT CO_E_IIDSTRING = quillmark::ole::detail::Code(0x800401F4);
constexpr HRESULT CO_E_APPNOTFOUND = quillmark::ole::detail::Code(0x800401F5);
constexpr HRESULT CO_E_DLLNOTFOUND = quillmark::ole::detail::Code(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = quillmark::ole::detail::Code(0x800401F9);

// Remote calls and apartments.
constexpr HRESULT RPC_E_SERVERFAULT = quillmark::ole::detail::Code(0x80010105);
constexpr HRESULT RPC_E_CHANGED_MODE = quillmark::ole::detail::Code(0x80010106);
constexpr HRESULT RPC_E_DISCONNECTED = quillmark::ole::detail::Code(0x80010108);
constexpr HRESULT RPC_E_WRONG_THREAD = quillmark::ole::detail::Code(0x8001010E);

// IDispatch.
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = quillmark::ole::detail::Code(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = quillmark::ole::detail::Code(0x80020003);
// As the SCODE of a VT_ERROR VARIANT this also marks an omitted optional argument, so it can
// arrive as input and not just as a result.
constexpr HRESULT DISP_E_PARAMNOTFOUND = quillmark::ole::detail::Code(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = quillmark::ole::detail::Code(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = quillmark::ole::detail::Code(0x80020006);
constexpr HRESULT DISP_E_NONAMEDARGS = quillmark::ole::detail::Code(0x80020007);
constexpr HRESULT DISP_E_BADVARTYPE = quillmark::ole::detail::Code(0x80020008);
// Invoke answers this when the member itself raised an error; the details are in the EXCEPINFO the
// caller passed, not in this code.
constexpr HRESULT DISP_E_EXCEPTION = quillmark::ole::detail::Code(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = quillmark::ole::detail::Code(0x8002000A);
constexpr HRESULT DISP_E_BADINDEX = quillmark::ole::detail::Code(0x8002000B);
constexpr HRESULT DISP_E_UNKNOWNLCID = quillmark::ole::detail::Code(0x8002000C);
constexpr HRESULT DISP_E_ARRAYISLOCKED = quillmark::ole::detail::Code(0x8002000D);
constexpr HRESULT DISP_E_BADPARAMCOUNT = quillmark::ole::detail::Code(0x8002000E);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = quillmark::ole::detail::Code(0x8002000F);
constexpr HRESULT DISP_E_BADCALLEE = quillmark::ole::detail::Code(0x80020010);
constexpr HRESULT DISP_E_NOTACOLLECTION = quillmark::ole::detail::Code(0x80020011);
constexpr HRESULT DISP_E_DIVBYZERO = quillmark::ole::detail::Code(0x80020012);
constexpr HRESULT DISP_E_BUFFERTOOSMALL = quillmark::ole::detail::Code(0x80020013);
// Numbered within FACILITY_DISPATCH despite its prefix: HRESULT_FACILITY gives 2 and HRESULT_CODE
// 0x802B.
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = quillmark::ole::detail::Code(0x8002802B);
