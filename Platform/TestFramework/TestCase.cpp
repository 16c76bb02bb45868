/*
 * Ties a test case to one published method and runs it, either under the result's protocol through
 * Run or bare through RunTest.
 */
#include "Platform/TestFramework/TestCase.h"

#include <stdexcept>

#include "Platform/Rtl/Exception.h"
#include "Platform/TestFramework/TestResult.h"

TTest& TTestCase::GetChildTest(int aIndex) const
{
    throw std::out_of_range("test case " + FTestName + " has no child test " + std::to_string(aIndex));
}

void TTestCase::Run(TTestResult& aResult) { aResult.RunTestCase(*this); }

void TTestCase::RunTest()
{
    // Null until Bind is called, as for an instance made outside CreateSuite.
    if (FMethod == nullptr) {
        throw Exception("no published method " + FTestName + " in " + FTestSuiteName);
    }
    FMethod(*this);
}

void TTestCase::Bind(std::string aTestName, std::string aTestSuiteName, TTestMethodInvoker aMethod)
{
    FTestName = std::move(aTestName);
    FTestSuiteName = std::move(aTestSuiteName);
    FMethod = aMethod;
}
