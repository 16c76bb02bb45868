/*
 * Puts a refused call into words: one function builds the sentence from member, class and kind of
 * access, the other stores a sentence in an EXCEPINFO with the code and the server's name.
 */
#include "Server/Com/ExceptionInfo.h"

#include "Server/Com/WideText.h"

#include <new>

namespace wbs::com {

std::string FailureDescription(std::string_view aMemberName, MemberAccess anAccess, std::string_view aClassName)
{
    const std::string member(aMemberName);
    const std::string className(aClassName);
    if (anAccess == kMethod)
        return member + " method of " + className + " class failed";
    const char* verb = anAccess == kPut ? "set" : "get";
    return "Unable to " + std::string(verb) + " the " + member + " property of the " + className + " class";
}

void FillExceptionInfo(EXCEPINFO* anInfo, std::string_view aDescription) noexcept
{
    if (anInfo == nullptr)
        return;
    *anInfo = EXCEPINFO{};
    // Set before the texts, whose allocation can throw, so the code is there either way.
    anInfo->scode = kApplicationErrorCode;
    try {
        anInfo->bstrSource = NewBstr(kServerName).Release();
        anInfo->bstrDescription = NewBstr(aDescription).Release();
    } catch (const std::bad_alloc&) {
        // The code alone still tells the caller what happened.
    }
}

} // namespace wbs::com
