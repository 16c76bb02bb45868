/*
 * Turns a class's table of published methods into a suite: the factory makes a fresh instance for
 * each method, which is bound to its names and invoker before the suite receives it.
 */
#include "Platform/TestFramework/PublishedTests.h"

#include "Platform/TestFramework/TestSuite.h"

TTestCaseClass::TTestCaseClass(std::string aClassName, TFactory aFactory, std::vector<TPublishedTestMethod> aMethods)
    : FClassName(std::move(aClassName)), FFactory(aFactory), FMethods(std::move(aMethods))
{}

std::unique_ptr<TTestSuite> TTestCaseClass::CreateSuite() const
{
    auto suite = std::make_unique<TTestSuite>(FClassName);
    for (const TPublishedTestMethod& method : FMethods) {
        std::unique_ptr<TTestCase> testCase = FFactory();
        testCase->Bind(method.Name, FClassName, method.Invoke);
        suite->AddTest(std::move(testCase));
    }
    return suite;
}
