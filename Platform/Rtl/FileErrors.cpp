/*
 * Turns this layer's file errors and Win32 codes into std::error_code values. Each code carries a
 * number and a category, and the category's message gives the text only when asked. Elsewhere than
 * on Windows a category of its own supplies the Win32 texts.
 */
#include "Platform/Rtl/FileErrors.h"

#include <string>

#include "Platform/Ole/Ole.h"
#include "Platform/Ole/SystemErrorMessage.h"

namespace quillmark::rtl {

namespace {

class TFileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "quillmark file"; }

    std::string message(int aCode) const override
    {
        switch (static_cast<TFileError>(aCode)) {
        case TFileError::ReadOnlyFile: return "the file is read-only";
        case TFileError::Device: return "it is a device, not a file";
        case TFileError::Fifo: return "it is a named pipe (FIFO), not a file";
        case TFileError::Socket: return "it is a socket, not a file";
        case TFileError::LinkLeavesPrefix: return "a symbolic link leads outside the prefix";
        case TFileError::FileTooLarge: return "the file is too large";
        }
        // Reached for a number outside the enum: 9 gives "unknown file error 9".
        return "unknown file error " + std::to_string(aCode);
    }
};

#ifndef _WIN32
class TWin32ErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int aCode) const override
    {
        // SystemErrorMessage takes an HRESULT, so the bare code is wrapped first: 123 becomes
        // 0x8007007B.
        return quillmark::ole::SystemErrorMessage(HRESULT_FROM_WIN32(static_cast<unsigned long>(aCode)));
    }
};
#endif

} // namespace

const std::error_category& FileErrorCategory() noexcept
{
    // One shared object, since error categories compare by address; a second instance would make
    // equal codes differ.
    static const TFileErrorCategory category;
    return category;
}

std::error_code make_error_code(TFileError anError) noexcept
{
    return {static_cast<int>(anError), FileErrorCategory()};
}

const std::error_category& Win32ErrorCategory() noexcept
{
#ifdef _WIN32
    return std::system_category();
#else
    static const TWin32ErrorCategory category;
    return category;
#endif
}

std::error_code Win32Error(unsigned long aCode) noexcept { return {static_cast<int>(aCode), Win32ErrorCategory()}; }

} // namespace quillmark::rtl
