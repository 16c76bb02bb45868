#include "Platform/Rtl/Exception.h"

#include <utility>

Exception::Exception(std::string aMessage) : FMessage(std::move(aMessage)) {}

EVariantError::EVariantError(std::string aMessage, HRESULT anErrCode)
    : Exception(std::move(aMessage)), FErrCode(anErrCode) {}

EOleSysError::EOleSysError(std::string aMessage, HRESULT anErrorCode)
    : Exception(std::move(aMessage)), FErrorCode(anErrorCode) {}
