// The system's texts for the codes this platform and its servers answer, worded
// as Windows words them.
#include "Platform/Ole/SystemErrorMessage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace quillmark::ole {

namespace {

// Entries are matched on the whole HRESULT, so Win32 errors are listed in their HRESULT_FROM_WIN32
// form: ERROR_FILE_NOT_FOUND matches as 0x80070002, while a bare 2 finds nothing here. The two
// memory texts belong to different codes, E_OUTOFMEMORY being 0x8007000E and
// ERROR_NOT_ENOUGH_MEMORY 0x80070008. S_FALSE has the value 1, which the system words as Win32
// error 1. The order of entries does not matter while each code appears once; of two entries with
// the same code, the first would win.
constexpr std::pair<HRESULT, const char*> kMessages[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "Incorrect function."},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_ACCESSDENIED, "Access is denied."},
    {E_HANDLE, "The handle is invalid."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "Not enough memory resources are available to process this command."},
    {HRESULT_FROM_WIN32(ERROR_BAD_NETPATH), "The network path was not found."},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "There is not enough space on the disk."},
    {HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), "The data area passed to a system call is too small."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_NAME), "The filename, directory name, or volume label syntax is incorrect."},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "The specified module could not be found."},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "The specified procedure could not be found."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_FLAGS), "Invalid flags."},
    {HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION),
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    {REGDB_E_READREGDB, "Could not read key from registry"},
    {REGDB_E_WRITEREGDB, "Could not write key to registry"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {REGDB_E_IIDNOTREG, "Interface not registered"},
    {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    {CO_E_ALREADYINITIALIZED, "CoInitialize has already been called."},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_IIDSTRING, "Invalid interface string"},
    {CO_E_APPNOTFOUND, "Application not found"},
    {CO_E_DLLNOTFOUND, "DLL for class not found"},
    {CO_E_ERRORINDLL, "Error in the DLL"},
    {RPC_E_SERVERFAULT, "The server threw an exception."},
    {RPC_E_CHANGED_MODE, "Cannot change thread mode after it is set."},
    {RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients."},
    {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread."},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_NONAMEDARGS, "No named arguments."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_UNKNOWNLCID, "Unknown language."},
    {DISP_E_ARRAYISLOCKED, "Memory is locked."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
    {DISP_E_BADCALLEE, "Invalid callee."},
    {DISP_E_NOTACOLLECTION, "Does not support a collection."},
    {DISP_E_DIVBYZERO, "Division by zero."},
    {DISP_E_BUFFERTOOSMALL, "Buffer too small"},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
};

} // namespace

// Gives the fallback text for a code without an entry in kMessages; SystemErrorMessage calls it
// when its search fails.
std::string UnknownErrorMessage(HRESULT aCode)
{
    // The longest text is 16 characters up to and including "0x", 8 hex digits and the NUL, 25 in
    // all, so 40 leaves room.
    char text[40];
    // HRESULT is signed and failures are negative; the cast gives %X the unsigned argument it
    // requires. The zero padding keeps eight digits, so a code of 5 reads 0x00000005.
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(aCode));
    return text;
}

// Searches kMessages from the front and falls back to UnknownErrorMessage, so the caller gets a
// non-empty text for success codes and unlisted codes too.
std::string SystemErrorMessage(HRESULT aCode)
{
    // The scan is linear, so kMessages needs no sorting when an entry is added. Reaching the end
    // of the array means the code is not listed.
    const auto* found = std::find_if(std::begin(kMessages), std::end(kMessages),
                                     [aCode](const auto& entry) { return entry.first == aCode; });
    // One branch is a const char* and the other a std::string; the conditional converts both to
    // std::string, so the caller gets its own copy of the table's text.
    return found != std::end(kMessages) ? found->second : UnknownErrorMessage(aCode);
}

} // namespace quillmark::ole
