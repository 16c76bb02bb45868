/*
 * Adapts diagnostics observers to the framework's call trace: the returned subscription holds the
 * observer's token, keeping it registered.
 */
#include "Source/TestQuillmark/DiagnosticsCallTrace.h"

#include <utility>

#include "Source/Diagnostics/Diagnostics.h"

TCallTraceSource DiagnosticsCallTrace()
{
    return [](TCallTraceSink aSink) -> TCallTraceSubscription {
        return std::make_shared<DiagnosticsObserverToken>(AddDiagnosticsObserver(std::move(aSink)));
    };
}
