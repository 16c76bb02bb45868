/*
 * Turns the exception in flight into a failure record by rethrowing it and letting a chain of
 * handlers pick the most specific description. Assertion failures give a source location, the
 * framework's own exceptions give labelled details, and other types give a name and a message.
 */
#include "Platform/TestFramework/ActiveException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "Platform/Rtl/Exception.h"
#include "Platform/TestFramework/AssertionFailedError.h"

namespace {
std::string DemangledName(const std::type_info& aType)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with free. If demangling
    // fails, the mangled name is used instead.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(aType.name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(aType.name());
}

std::string FileNameOnly(const char* aPath)
{
    std::string path(aPath);
    // Accepts both separators: "Tests/Gui/FontTest.cpp" becomes "FontTest.cpp", and a path without
    // a separator is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "void TMyTests::TestOne()" -> "TMyTests::TestOne": the qualified name without return type
// and parameters.
std::string QualifiedFunctionName(const char* aSignature)
{
    std::string name(aSignature);
    // The parameters go first, because they may contain spaces: in "void T::Run(const int&)" the
    // last space would otherwise be the one after "const".
    const std::size_t paren = name.find('(');
    if (paren != std::string::npos) {
        name.erase(paren);
    }
    const std::size_t space = name.find_last_of(' ');
    return space == std::string::npos ? name : name.substr(space + 1);
}
} // namespace

TTestFailure DescribeActiveException(const std::string& aMessagePrefix)
{
    TTestFailure failure;
    try {
        // Rethrows the exception being handled; with none active this would call std::terminate.
        // EAssertionFailedError derives from Exception, so its handler has to stand before that
        // one.
        throw;
    } catch (const EAssertionFailedError& e) {
        failure.IsFailure = true;
        failure.ExceptionClassName = e.ClassName();
        failure.ExceptionMessage = aMessagePrefix + e.Message();
        failure.SourceUnitName = FileNameOnly(e.Location().file_name());
        failure.SourceFileName = e.Location().file_name();
        failure.SourceMethodName = QualifiedFunctionName(e.Location().function_name());
        failure.LineNumber = e.Location().line();
    } catch (const Exception& e) {
        failure.ExceptionClassName = e.ClassName();
        failure.ExceptionMessage = aMessagePrefix + e.Message();
        for (const TExceptionDetail& detail : e.Details()) {
            failure.ExceptionDetails.push_back(TFailureDetail{detail.Label, detail.Text});
        }
    } catch (const std::exception& e) {
        // typeid on a reference to a polymorphic type gives the dynamic type, so a
        // std::runtime_error is named as such and not as std::exception.
        failure.ExceptionClassName = DemangledName(typeid(e));
        failure.ExceptionMessage = aMessagePrefix + e.what();
    } catch (...) {
        failure.ExceptionClassName = "unknown exception";
        failure.ExceptionMessage = aMessagePrefix + "an exception of unknown type was raised";
    }
    return failure;
}
