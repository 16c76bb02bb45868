// Registration from the published-method table, reuse of the instances, release of the
// registry, listeners, stop requests and running a selection.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Platform/TestFramework/TestFramework.h"

namespace {
// Drives the framework's registry with two small test classes and checks the tree, the runs and
// the listener events that come out. The published methods append to gCalls and TThreeTests counts
// its live objects, so a test can tell what ran, on which object, and what still exists. The usual
// path is to register classes under the one root that GetTestRegistry returns, run that root or a
// selection into a TTestResult, then read the result. The root is shared by the whole program, so
// the fixture clears the journal before a test and releases the registry after it.
std::vector<std::string> gCalls;
// Changed only by the constructor and destructor of TThreeTests, so 3 means one live object per
// published method.
int gLiveInstances = 0;

class TThreeTests : public TTestCase {
public:
    TThreeTests() { ++gLiveInstances; }
    ~TThreeTests() override { --gLiveInstances; }

    // Declared in an order different from the alphabet, so the table's order shows.
    void TestZulu() { Note("TestZulu"); }
    void TestAlpha() { Note("TestAlpha"); }
    void TestMike()
    {
        // Noted before the assertion, because a failed AssertTrue throws and a later line would
        // not be reached.
        Note("TestMike");
        AssertTrue("mike fails", false);
    }

    // Counts calls on this object, not on the class, so it reaches 2 after two runs only if both
    // used the same object.
    int FRunsOfThisInstance = 0;

private:
    void Note(const std::string& aMethod)
    {
        ++FRunsOfThisInstance;
        // The object's address follows the '@', so while the objects live two entries are equal
        // only for the same method on the same object.
        gCalls.push_back(aMethod + "@" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
};
// The names listed here become the children of the class's suite in this order; tests below rely
// on TestZulu being child 0 and TestAlpha child 1.
QUILLMARK_PUBLISHED_TESTS(TThreeTests, TestZulu, TestAlpha, TestMike)

class TOtherTests : public TTestCase {
public:
    void TestOnly() { gCalls.push_back("TestOnly"); }
};
QUILLMARK_PUBLISHED_TESTS(TOtherTests, TestOnly)

std::vector<std::string> ChildNames(const TTest& aNode)
{
    std::vector<std::string> names;
    for (int i = 0; i < aNode.GetChildTestCount(); ++i) {
        names.push_back(aNode.GetChildTest(i).GetTestName());
    }
    return names;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    // The release also brings gLiveInstances back to 0, which SetUp does not do; the check for
    // exactly 3 instances needs that start.
    void TearDown() override { ReleaseTestRegistry(); }
};

TEST_F(RegistryTest, OneSuitePerClassOneTestPerMethodInListedOrder)
{
    RegisterTest<TThreeTests>();
    RegisterTest<TOtherTests>();
    TTestSuite& root = GetTestRegistry();

    EXPECT_EQ(root.GetTestName(), "All Tests");
    // A node's suite name is the name of its parent, and the root has no parent.
    EXPECT_EQ(root.GetTestSuiteName(), "");
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"TThreeTests", "TOtherTests"}));
    // Three methods of TThreeTests plus one of TOtherTests; the suites themselves are not counted.
    EXPECT_EQ(root.CountTestCases(), 4);
    TTest& suite = root.GetChildTest(0);
    EXPECT_EQ(suite.GetTestSuiteName(), "All Tests");
    EXPECT_EQ(ChildNames(suite), (std::vector<std::string>{"TestZulu", "TestAlpha", "TestMike"}));
    for (int i = 0; i < suite.GetChildTestCount(); ++i) {
        TTest& test = suite.GetChildTest(i);
        EXPECT_EQ(test.GetTestSuiteName(), "TThreeTests");
        EXPECT_EQ(test.CountTestCases(), 1);
        EXPECT_EQ(test.GetChildTestCount(), 0);
        EXPECT_THROW(test.GetChildTest(0), std::out_of_range);
    }
    // Valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_THROW(suite.GetChildTest(3), std::out_of_range);
    EXPECT_THROW(suite.GetChildTest(-1), std::out_of_range);
}

TEST_F(RegistryTest, RunsCallTheMethodNamedByTheTestOnItsOwnReusedInstance)
{
    TTestSuite& suite = RegisterTest<TThreeTests>();
    // The instances exist as soon as the class is registered, before any run.
    EXPECT_EQ(gLiveInstances, 3);

    TTestResult first;
    GetTestRegistry().Run(first);
    const std::vector<std::string> firstCalls = gCalls;
    gCalls.clear();
    TTestResult second;
    GetTestRegistry().Run(second);

    // Same methods on the same three instances, in tree order, both times.
    EXPECT_EQ(gCalls, firstCalls);
    ASSERT_EQ(gCalls.size(), 3u);
    // rfind with position 0 can match only at the start, which makes it a prefix test that ignores
    // the address.
    EXPECT_EQ(gCalls[0].rfind("TestZulu@", 0), 0u);
    EXPECT_EQ(gCalls[1].rfind("TestAlpha@", 0), 0u);
    EXPECT_EQ(gCalls[2].rfind("TestMike@", 0), 0u);
    EXPECT_EQ(std::set<std::string>(gCalls.begin(), gCalls.end()).size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The cast holds because the children of this suite are the TThreeTests objects
        // themselves.
        EXPECT_EQ(static_cast<TThreeTests&>(suite.GetChildTest(i)).FRunsOfThisInstance, 2);
    }
    EXPECT_EQ(gLiveInstances, 3);
    EXPECT_EQ(second.RunCount(), 3);
    // Counts belong to the result object, so the second run shows 1 failure and not 2.
    EXPECT_EQ(second.FailureCount(), 1);
}

TEST_F(RegistryTest, ReleaseFreesEveryInstanceAndStartsAnEmptyRoot)
{
    RegisterTest<TThreeTests>();
    ReleaseTestRegistry();
    EXPECT_EQ(gLiveInstances, 0);
    EXPECT_EQ(GetTestRegistry().GetChildTestCount(), 0);
    ReleaseTestRegistry(); // twice is harmless
}

// Records every listener call, and can ask for a stop when a given test ends.
class TRecordingListener : public ITestListener {
public:
    explicit TRecordingListener(TTestResult& aResult) : FResult(aResult) {}
    void StartTest(TTest& aTest) override { FEvents.push_back("start " + aTest.GetTestName()); }
    void EndTest(TTest& aTest) override
    {
        FEvents.push_back("end " + aTest.GetTestName());
        if (aTest.GetTestName() == FStopAfter) {
            // Called from inside the callback, while the run is still going on.
            FResult.RequestStop();
        }
    }
    void AddFailure(TTest& aTest, const TTestFailure& aFailure) override
    {
        FEvents.push_back("failure " + aTest.GetTestName() + ": " + aFailure.ExceptionMessage);
    }
    void AddError(TTest& aTest, const TTestFailure& anError) override
    {
        FEvents.push_back("error " + aTest.GetTestName() + ": " + anError.ExceptionMessage);
    }

    // Held by reference, so the result must outlive the listener; the tests declare the result
    // first.
    TTestResult& FResult;
    std::vector<std::string> FEvents;
    std::string FStopAfter;
};

TEST_F(RegistryTest, ListenersHearEachTestStartFailAndEnd)
{
    RegisterTest<TThreeTests>();
    TTestResult result;
    TRecordingListener listener(result);
    result.AddListener(listener);
    result.AddListener(listener); // ignored: heard once
    GetTestRegistry().Run(result);
    EXPECT_EQ(listener.FEvents,
              (std::vector<std::string>{"start TestZulu", "end TestZulu", "start TestAlpha", "end TestAlpha",
                                        "start TestMike", "failure TestMike: mike fails", "end TestMike"}));

    result.RemoveListener(listener);
    listener.FEvents.clear();
    GetTestRegistry().Run(result);
    EXPECT_TRUE(listener.FEvents.empty());
    // Both runs went into the same result, so the counts add up: 3 + 3 = 6, with or without a
    // listener.
    EXPECT_EQ(result.RunCount(), 6);
}

TEST_F(RegistryTest, StopRequestEndsTheRunAfterTheCurrentTest)
{
    RegisterTest<TThreeTests>();
    RegisterTest<TOtherTests>();
    TTestResult result;
    TRecordingListener listener(result);
    listener.FStopAfter = "TestAlpha";
    result.AddListener(listener);
    GetTestRegistry().Run(result);

    // TestZulu and TestAlpha ran. TestMike did not, nor did TestOnly, so the stop also holds for
    // the suites that follow.
    EXPECT_EQ(result.RunCount(), 2);
    EXPECT_TRUE(result.IsStopRequested());
    EXPECT_EQ(listener.FEvents.back(), "end TestAlpha");
}

TEST_F(RegistryTest, SelectedTestsRunInTreeOrder)
{
    RegisterTest<TThreeTests>();
    RegisterTest<TOtherTests>();
    TTestSuite& root = GetTestRegistry();

    TTestResult byPredicate;
    RunSelectedTests(
        root, [](const TTest& aTest) { return aTest.GetTestName() == "TestOnly" || aTest.GetTestName() == "TestZulu"; },
        byPredicate);
    ASSERT_EQ(byPredicate.RunCount(), 2);
    // The predicate names TestOnly first, yet TestZulu runs first, because the tree is walked and
    // the predicate only filters it.
    EXPECT_EQ(byPredicate.GetRuns()[0].TestName, "TestZulu");
    EXPECT_EQ(byPredicate.GetRuns()[1].TestName, "TestOnly");

    TTestResult byList;
    RunTests({&root.GetChildTest(1), &root.GetChildTest(0).GetChildTest(1)}, byList);
    ASSERT_EQ(byList.RunCount(), 2);
    // An explicit list runs in the order given, here against the tree's order.
    EXPECT_EQ(byList.GetRuns()[0].TestName, "TestOnly");
    EXPECT_EQ(byList.GetRuns()[1].TestName, "TestAlpha");
    EXPECT_NE(byList.FindRun(root.GetChildTest(0).GetChildTest(1)), nullptr);
    // The lookup goes by test object, and a test that was left out of the run gives null.
    EXPECT_EQ(byList.FindRun(root.GetChildTest(0).GetChildTest(0)), nullptr);

    // Only the leaves are collected, depth first, so the two suites and the root are not among the
    // 4.
    const std::vector<TTest*> all = CollectTestCases(root);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.front()->GetTestName(), "TestZulu");
    EXPECT_EQ(all.back()->GetTestName(), "TestOnly");
}
} // namespace
