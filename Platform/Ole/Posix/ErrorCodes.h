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

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define IS_ERROR(status) (static_cast<unsigned long>(status) >> 31 == SEVERITY_ERROR)
#define HRESULT_CODE(hr) (static_cast<HRESULT>(hr) & 0xFFFF)
#define SCODE_CODE(sc) (static_cast<SCODE>(sc) & 0xFFFF)
#define HRESULT_FACILITY(hr) ((static_cast<HRESULT>(hr) >> 16) & 0x1FFF)
#define HRESULT_SEVERITY(hr) ((static_cast<HRESULT>(hr) >> 31) & 0x1)
#define MAKE_HRESULT(sev, fac, code)                                                   \
  static_cast<HRESULT>((static_cast<ULONG>(sev) << 31) | (static_cast<ULONG>(fac) << 16) | \
                       static_cast<ULONG>(code))
#define MAKE_SCODE(sev, fac, code) MAKE_HRESULT(sev, fac, code)

constexpr HRESULT HRESULT_FROM_WIN32(unsigned long anError) {
  return static_cast<HRESULT>(anError) <= 0
             ? static_cast<HRESULT>(anError)
             : static_cast<HRESULT>((anError & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000);
}

namespace quillmark::ole::detail {
constexpr HRESULT Code(std::uint32_t aValue) { return static_cast<HRESULT>(aValue); }
}  // namespace quillmark::ole::detail

// Win32 error codes (GetLastError).
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD NO_ERROR = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_CANNOT_MAKE = 82;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// Generic COM codes.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT NOERROR = 0;
inline constexpr HRESULT E_NOTIMPL = quillmark::ole::detail::Code(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = quillmark::ole::detail::Code(0x80004002);
inline constexpr HRESULT E_POINTER = quillmark::ole::detail::Code(0x80004003);
inline constexpr HRESULT E_ABORT = quillmark::ole::detail::Code(0x80004004);
inline constexpr HRESULT E_FAIL = quillmark::ole::detail::Code(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = quillmark::ole::detail::Code(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = quillmark::ole::detail::Code(0x80070005);
inline constexpr HRESULT E_HANDLE = quillmark::ole::detail::Code(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = quillmark::ole::detail::Code(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = quillmark::ole::detail::Code(0x80070057);

// Class objects and the registry.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = quillmark::ole::detail::Code(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = quillmark::ole::detail::Code(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = quillmark::ole::detail::Code(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = quillmark::ole::detail::Code(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = quillmark::ole::detail::Code(0x80040152);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = quillmark::ole::detail::Code(0x80040154);
inline constexpr HRESULT REGDB_E_IIDNOTREG = quillmark::ole::detail::Code(0x80040155);
inline constexpr HRESULT SELFREG_E_TYPELIB = quillmark::ole::detail::Code(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = quillmark::ole::detail::Code(0x80040201);
inline constexpr HRESULT CO_E_NOTINITIALIZED = quillmark::ole::detail::Code(0x800401F0);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = quillmark::ole::detail::Code(0x800401F1);
inline constexpr HRESULT CO_E_CLASSSTRING = quillmark::ole::detail::Code(0x800401F3);
inline constexpr HRESULT CO_E_IIDSTRING = quillmark::ole::detail::Code(0x800401F4);
inline constexpr HRESULT CO_E_APPNOTFOUND = quillmark::ole::detail::Code(0x800401F5);
inline constexpr HRESULT CO_E_DLLNOTFOUND = quillmark::ole::detail::Code(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = quillmark::ole::detail::Code(0x800401F9);

// Remote calls and apartments.
inline constexpr HRESULT RPC_E_SERVERFAULT = quillmark::ole::detail::Code(0x80010105);
inline constexpr HRESULT RPC_E_CHANGED_MODE = quillmark::ole::detail::Code(0x80010106);
inline constexpr HRESULT RPC_E_DISCONNECTED = quillmark::ole::detail::Code(0x80010108);
inline constexpr HRESULT RPC_E_WRONG_THREAD = quillmark::ole::detail::Code(0x8001010E);

// IDispatch.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = quillmark::ole::detail::Code(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = quillmark::ole::detail::Code(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = quillmark::ole::detail::Code(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = quillmark::ole::detail::Code(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = quillmark::ole::detail::Code(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = quillmark::ole::detail::Code(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = quillmark::ole::detail::Code(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = quillmark::ole::detail::Code(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = quillmark::ole::detail::Code(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = quillmark::ole::detail::Code(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = quillmark::ole::detail::Code(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = quillmark::ole::detail::Code(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = quillmark::ole::detail::Code(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = quillmark::ole::detail::Code(0x8002000F);
inline constexpr HRESULT DISP_E_BADCALLEE = quillmark::ole::detail::Code(0x80020010);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = quillmark::ole::detail::Code(0x80020011);
inline constexpr HRESULT DISP_E_DIVBYZERO = quillmark::ole::detail::Code(0x80020012);
inline constexpr HRESULT DISP_E_BUFFERTOOSMALL = quillmark::ole::detail::Code(0x80020013);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = quillmark::ole::detail::Code(0x8002802B);
