#pragma once
// Describes the exception being handled (call only inside a catch block) as a failure record:
// its class name, message, whether it is an assertion failure, and where it was raised when
// known. Exceptions that are not an Exception still get a class name and a message.

#include <string>

#include "Platform/TestFramework/TestFailure.h"

TTestFailure DescribeActiveException(const std::string& aMessagePrefix);
