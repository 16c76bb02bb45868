#pragma once
// The assertions of the xUnit layer. TTestCase derives from TAssert, so test methods call them
// unqualified: AssertTrue("Font is bold", aFont->GetBold());

#include <source_location>
#include <string>

class TAssert {
public:
    // Does nothing when aCondition holds; otherwise raises EAssertionFailedError whose message is
    // exactly aMessage. The caller's location is kept for the reports.
    static void AssertTrue(const std::string& aMessage, bool aCondition,
                           std::source_location aLocation = std::source_location::current());

    // Raises EAssertionFailedError with aMessage unconditionally.
    [[noreturn]] static void Fail(const std::string& aMessage,
                                  std::source_location aLocation = std::source_location::current());

protected:
    TAssert() = default;
    ~TAssert() = default;
};
