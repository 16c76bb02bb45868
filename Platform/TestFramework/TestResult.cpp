/*
 * Runs test cases under the SetUp, method, TearDown protocol and records what came of them.
 * RunTestCase announces the start, takes a census, lets RunProtected turn an exception into a
 * TTestFailure, takes the second census and hands run and failure to Record. Record updates the
 * counts and both vectors before it tells the listeners, so a listener told of a failure or an end
 * already finds that run in the result.
 */
#include "Platform/TestFramework/TestResult.h"

#include <algorithm>
#include <optional>

#include "Platform/TestFramework/ActiveException.h"
#include "Platform/TestFramework/LiveObjectProbe.h"
#include "Platform/TestFramework/TestCase.h"
#include "Platform/TestFramework/TestListener.h"

namespace {
std::optional<TTestFailure> RunSetUp(TTestCase& aTest)
{
    try {
        aTest.SetUp();
    } catch (...) {
        return DescribeActiveException("[SETUP] ");
    }
    return std::nullopt;
}

std::optional<TTestFailure> RunMethod(TTestCase& aTest)
{
    try {
        aTest.RunTest();
    } catch (...) {
        return DescribeActiveException("");
    }
    return std::nullopt;
}

// TearDown runs whether or not the method raised. When the method completed, TearDown's
// exception is the test's; otherwise the method's exception stays the cause and TearDown's is
// kept beside it so nothing is lost.
void RunTearDown(TTestCase& aTest, std::optional<TTestFailure>& aFailure)
{
    try {
        aTest.TearDown();
    } catch (...) {
        TTestFailure tearDownFailure = DescribeActiveException("[TEARDOWN] ");
        if (!aFailure) {
            aFailure = std::move(tearDownFailure);
        } else {
            aFailure->TearDownNote = tearDownFailure.ExceptionClassName + ": " + tearDownFailure.ExceptionMessage;
        }
    }
}

// What the probe finds alive; nothing without a probe, or when it could not tell.
std::optional<TLiveObjectCensus> TakeCensus(ILiveObjectProbe* aProbe)
{
    if (aProbe == nullptr) {
        return std::nullopt;
    }
    try {
        return aProbe->TakeCensus();
    } catch (...) {
        // A probe that raises leaves the test unchecked; its exception does not become an error of
        // the test.
        return std::nullopt;
    }
}

std::optional<TTestFailure> RunProtected(TTestCase& aTest)
{
    std::optional<TTestFailure> failure = RunSetUp(aTest);
    // TearDown will not run after this return, so a SetUp that raises halfway has to release what
    // it had already acquired.
    if (failure) {
        return failure;
    }
    failure = RunMethod(aTest);
    RunTearDown(aTest, failure);
    return failure;
}
} // namespace

TTestResult::TTestResult() : FProbe(InstalledLiveObjectProbe()), FStartTime(std::chrono::system_clock::now()) {}

void TTestResult::AddListener(ITestListener& aListener)
{
    if (std::find(FListeners.begin(), FListeners.end(), &aListener) == FListeners.end()) {
        FListeners.push_back(&aListener);
    }
}

void TTestResult::RemoveListener(ITestListener& aListener) { std::erase(FListeners, &aListener); }

void TTestResult::RunTestCase(TTestCase& aTest)
{
    // Checked before StartTest, so listeners hear nothing of a test that is skipped.
    if (FStopRequested) {
        return;
    }
    // The copy keeps the loop valid when StartTest adds or removes a listener; one removed
    // meanwhile is still called in this round.
    for (ITestListener* listener : std::vector<ITestListener*>(FListeners)) {
        listener->StartTest(aTest);
    }
    // Both censuses are taken outside the timed span, so a slow probe does not lengthen the test's
    // elapsed time.
    const std::optional<TLiveObjectCensus> before = TakeCensus(FProbe.get());
    const auto start = std::chrono::steady_clock::now();
    std::optional<TTestFailure> failure = RunProtected(aTest);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // With no first census there is nothing to compare against, so the probe is not asked again.
    const std::optional<TLiveObjectCensus> after = before ? TakeCensus(FProbe.get()) : std::nullopt;

    TTestRun run;
    if (before && after) {
        run.Leaks = FindLeaks(*before, *after);
    }
    run.Test = &aTest;
    run.TestName = aTest.GetTestName();
    run.TestSuiteName = aTest.GetTestSuiteName();
    run.ElapsedSeconds = elapsed.count();
    Record(aTest, std::move(run), failure ? &*failure : nullptr);
}

void TTestResult::Record(TTestCase& aTest, TTestRun aRun, TTestFailure* aFailure)
{
    if (aFailure != nullptr) {
        aFailure->FailedTest = &aTest;
        aFailure->TestName = aRun.TestName;
        aFailure->TestSuiteName = aRun.TestSuiteName;
        aRun.Outcome = aFailure->IsFailure ? TTestOutcome::Failed : TTestOutcome::Error;
        // Read before the push, so it is the index this failure is about to get: with two already
        // recorded, 2.
        aRun.FailureIndex = static_cast<int>(FFailures.size());
        ++(aFailure->IsFailure ? FFailureCount : FErrorCount);
        FFailures.push_back(std::move(*aFailure));
    } else if (aRun.Leaks.Any()) {
        // Reached only without a failure. A failed test keeps its leaks in the run but does not
        // add to FLeakCount.
        aRun.Outcome = TTestOutcome::Leaked;
        ++FLeakCount;
    }
    FRuns.push_back(std::move(aRun));

    // Listeners may remove themselves while being told; iterate over a copy.
    const std::vector<ITestListener*> listeners(FListeners);
    if (aFailure != nullptr) {
        // The caller's failure has been moved from by now, so listeners get the stored one. The
        // reference holds only until FFailures grows again.
        const TTestFailure& recorded = FFailures.back();
        for (ITestListener* listener : listeners) {
            if (recorded.IsFailure) {
                listener->AddFailure(aTest, recorded);
            } else {
                listener->AddError(aTest, recorded);
            }
        }
    }
    for (ITestListener* listener : listeners) {
        listener->EndTest(aTest);
    }
}

const TTestRun* TTestResult::FindRun(const TTest& aTest) const noexcept
{
    // Searches from the back, because a test run twice into the same result has two entries and
    // the later one is wanted. The pointer returned is good until another run is recorded.
    auto found =
        std::find_if(FRuns.rbegin(), FRuns.rend(), [&aTest](const TTestRun& aRun) { return aRun.Test == &aTest; });
    return found == FRuns.rend() ? nullptr : &*found;
}

double TTestResult::TotalElapsedSeconds() const noexcept
{
    double total = 0.0;
    for (const TTestRun& run : FRuns) {
        total += run.ElapsedSeconds;
    }
    return total;
}
