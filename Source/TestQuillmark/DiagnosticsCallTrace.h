#pragma once
// The program's call trace: the invoke lines the diagnostics module hands to its observers,
// seen even while the file log is inactive.

#include "Platform/TestFramework/CallTrace.h"

// Each subscription is a diagnostics observer, removed when the subscription is destroyed.
TCallTraceSource DiagnosticsCallTrace();
