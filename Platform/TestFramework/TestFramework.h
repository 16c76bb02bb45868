#pragma once
// The xUnit layer in one include.

#include "Platform/TestFramework/Assert.h"
#include "Platform/TestFramework/AssertionFailedError.h"
#include "Platform/TestFramework/JUnitReport.h"
#include "Platform/TestFramework/LiveObjectProbe.h"
#include "Platform/TestFramework/PublishedTests.h"
#include "Platform/TestFramework/Test.h"
#include "Platform/TestFramework/TestCase.h"
#include "Platform/TestFramework/TestFailure.h"
#include "Platform/TestFramework/TestLeaks.h"
#include "Platform/TestFramework/TestListener.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/TestRunning.h"
#include "Platform/TestFramework/TestSuite.h"
#include "Platform/TestFramework/XmlReport.h"
