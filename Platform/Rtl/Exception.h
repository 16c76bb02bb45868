// The exception classes of the run-time library. Each names its class at run
// time (ClassName) so reports can say which kind of error ended a test.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "Platform/Ole/Ole.h"

// A fact the raiser knows beside the message, shown under it by the reports: the server's own
// description of the error ("server"), where an activation looked ("activation"). The message
// itself stays as it is.
struct TExceptionDetail {
    std::string Label;
    std::string Text;
    friend bool operator==(const TExceptionDetail&, const TExceptionDetail&) = default;
};

class Exception : public std::exception {
public:
    explicit Exception(std::string aMessage);
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    virtual const char* ClassName() const noexcept { return "Exception"; }

    const std::vector<TExceptionDetail>& Details() const noexcept { return FDetails; }
    void AddDetail(std::string aLabel, std::string aText);

private:
    std::string FMessage;
    std::vector<TExceptionDetail> FDetails;
};

// A value conversion failed; carries the HRESULT the failure stands for.
class EVariantError : public Exception {
public:
    EVariantError(std::string aMessage, HRESULT anErrCode);
    HRESULT ErrCode() const noexcept { return FErrCode; }
    const char* ClassName() const noexcept override { return "EVariantError"; }

private:
    HRESULT FErrCode;
};

class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
    const char* ClassName() const noexcept override { return "EVariantTypeCastError"; }
};

class EVariantInvalidOpError : public EVariantError {
public:
    using EVariantError::EVariantError;
    const char* ClassName() const noexcept override { return "EVariantInvalidOpError"; }
};

// A COM call failed; carries its HRESULT.
class EOleSysError : public Exception {
public:
    EOleSysError(std::string aMessage, HRESULT anErrorCode);
    HRESULT ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EOleSysError"; }

private:
    HRESULT FErrorCode;
};

// A file could not be created or written.
class EFCreateError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EFCreateError"; }
};
