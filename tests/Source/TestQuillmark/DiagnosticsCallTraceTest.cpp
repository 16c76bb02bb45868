/*
 * Subscribes a callback through DiagnosticsCallTrace while the log is inactive, then logs two
 * lines before and one after the subscription is reset, so the vector the callback fills shows
 * when delivery starts and stops.
 */
#include "Source/TestQuillmark/DiagnosticsCallTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Diagnostics/Diagnostics.h"

namespace {

TEST(DiagnosticsCallTraceTest, SubscriptionSeesEveryLoggedLineUntilDestroyedEvenWithTheLogInactive)
{
    InitializeDiagnostics(false);
    // The callback captures this vector by reference, so it is declared before the subscription
    // and outlives it.
    std::vector<std::string> seen;
    TCallTraceSubscription subscription =
        DiagnosticsCallTrace()([&seen](const std::string& aLine) { seen.push_back(aLine); });
    ASSERT_NE(subscription, nullptr);
    EXPECT_TRUE(LogWanted()); // the invokes build their lines for it

    LogMessage("GetProperty DispID: 148 HRESULT: 0");
    LogMessage("CallProcedure DispID: 302 HRESULT: -2147352567");
    subscription.reset();
    LogMessage("after the subscription ended");

    EXPECT_EQ(seen, (std::vector<std::string>{"GetProperty DispID: 148 HRESULT: 0",
                                              "CallProcedure DispID: 302 HRESULT: -2147352567"}));
    EXPECT_FALSE(LogWanted());
    EXPECT_TRUE(DiagnosticsLines().empty()); // observing does not fill the inactive log
}

} // namespace
