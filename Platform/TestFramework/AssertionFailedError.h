#pragma once
// The exception an assertion raises; the framework records it as a failure of the running test
// (every other exception is an error).

#include <source_location>
#include <string>

#include "Platform/Rtl/Exception.h"

class EAssertionFailedError : public Exception {
public:
    explicit EAssertionFailedError(std::string aMessage,
                                   std::source_location aLocation = std::source_location::current())
        : Exception(std::move(aMessage)), FLocation(aLocation)
    {}

    const char* ClassName() const noexcept override { return "EAssertionFailedError"; }

    // Where the assertion was written: reported as the failure's unit, method and line.
    const std::source_location& Location() const noexcept { return FLocation; }

private:
    std::source_location FLocation;
};
