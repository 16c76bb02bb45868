/*
 * Constructors and detail storage for the exception classes, each moving its strings into place.
 */
#include "Platform/Rtl/Exception.h"

#include <utility>

Exception::Exception(std::string aMessage) : FMessage(std::move(aMessage)) {}

// Details keep the order they were added in; a repeated label adds another entry.
void Exception::AddDetail(std::string aLabel, std::string aText)
{
    FDetails.push_back(TExceptionDetail{std::move(aLabel), std::move(aText)});
}

EVariantError::EVariantError(std::string aMessage, HRESULT anErrCode)
    : Exception(std::move(aMessage)), FErrCode(anErrCode)
{}

EOleSysError::EOleSysError(std::string aMessage, HRESULT anErrorCode)
    : Exception(std::move(aMessage)), FErrorCode(anErrorCode)
{}
