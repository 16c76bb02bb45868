#pragma once
// The process-wide root suite and the registration of test classes.

#include "Platform/TestFramework/PublishedTests.h"
#include "Platform/TestFramework/TestSuite.h"

// The root suite, named "All Tests", created on first use. Its children are the registered
// classes' suites in registration order.
TTestSuite& GetTestRegistry();

// Frees the root suite and every test instance (program shutdown). A later GetTestRegistry()
// starts a new, empty root.
void ReleaseTestRegistry();

// Adds to the root suite one suite named after the class, holding one instance per published
// method (created now, reused by every run). Returns that suite.
TTestSuite& RegisterTest(const TTestCaseClass& aTestCaseClass);

template <class T>
TTestSuite& RegisterTest()
{
    return RegisterTest(TestCaseClassOf<T>());
}
