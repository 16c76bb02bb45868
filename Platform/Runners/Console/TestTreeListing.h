#pragma once
// The --list output: the tree, two spaces of indent per level, one name a line, the root
// first; suites without a selected test case are left out.

#include <string>

#include "Platform/TestFramework/TestRunning.h"

class TTest;

std::string ListTestTree(TTest& aRoot, const TTestSelector& anIsSelected);
