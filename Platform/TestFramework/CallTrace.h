#pragma once
// A call-trace source: whatever below the runners can tell, line by line, which calls a test
// makes. A runner subscribes a sink and shows the lines under the test running at the time;
// the program decides where the lines come from, so the runners depend on nothing above them.

#include <functional>
#include <memory>
#include <string>

// Receives one line per call. Runs inside the call being traced, so it must not raise.
using TCallTraceSink = std::function<void(const std::string&)>;

// Keeps a sink subscribed for as long as it lives; destroying it unsubscribes.
using TCallTraceSubscription = std::shared_ptr<void>;

// Subscribes aSink to every line from now on. An empty source means no calls are traced.
using TCallTraceSource = std::function<TCallTraceSubscription(TCallTraceSink aSink)>;
