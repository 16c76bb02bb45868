/*
 * A condition that does not hold throws, so the rest of the test method is skipped unless it
 * catches the exception itself.
 */
#include "Platform/TestFramework/Assert.h"

#include "Platform/TestFramework/AssertionFailedError.h"

void TAssert::AssertTrue(const std::string& aMessage, bool aCondition, std::source_location aLocation)
{
    if (!aCondition) {
        throw EAssertionFailedError(aMessage, aLocation);
    }
}

void TAssert::Fail(const std::string& aMessage, std::source_location aLocation)
{
    throw EAssertionFailedError(aMessage, aLocation);
}
