// A test that leaves objects alive, as the window shows it: its own mark, a row under it
// naming what it left, a "Leaks" count, a red bar unless leaks are allowed (a setting kept
// between sessions), and the failure commands taking it. A probe of the test's own stands for
// the program's, over a registry of its own.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>

#include <memory>

#include "Platform/Runners/Gui/DetailsPane.h"
#include "Platform/Runners/Gui/ReportPage.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/TestFramework/LiveObjectProbe.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/TestSuite.h"
#include "tests/Platform/Runners/RunnerWindowFixture.h"

namespace {

// Runs a suite of two tests in a real runner window and checks how objects left alive are shown.
// gAlive is the shared state: a sample test appends to it while it runs, and the installed probe
// hands its contents out at each census. The fixture has to empty it and install the probe before
// a window opens, and puts the earlier probe back once the window is gone. Each test then opens a
// window, triggers its actions and reads the tree, the counts and the last result.
TLiveObjectCensus gAlive;

class TWindowLeakProbe final : public ILiveObjectProbe {
public:
    // Returned by value, so a census already taken stays as it was when a test adds to gAlive
    // later.
    TLiveObjectCensus TakeCensus() override { return gAlive; }
};

class TLeakySamples : public TTestCase {
public:
    void TestPasses() {}
    // Adds an object and never removes it. The number is one above the current size, so the first
    // run adds 1 and a second run adds 2: a rerun leaves a new object rather than repeating the
    // old one.
    void TestKeepsARange()
    {
        gAlive.Objects.push_back({"module", gAlive.Objects.size() + 1, "Range", "Cells(1, 1)", 1});
    }
};
QUILLMARK_PUBLISHED_TESTS(TLeakySamples, TestPasses, TestKeepsARange)

class RunnerWindowLeakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearRunnerState();
        gAlive = {};
        FPrevious = InstallLiveObjectProbe(std::make_shared<TWindowLeakProbe>());
        FRoot.AddTest(TestCaseClassOf<TLeakySamples>().CreateSuite());
    }
    // The window goes first, while its suite and the test's probe still exist. The saved state is
    // cleared last, so nothing this window kept reaches the next test.
    void TearDown() override
    {
        FWindow.reset();
        InstallLiveObjectProbe(FPrevious);
        ClearRunnerState();
    }

    // The new window is built before the assignment destroys the old one. A test that opens a
    // second session must therefore call close() first, or the new window reads the settings too
    // early.
    TGUITestRunner& Open()
    {
        FWindow =
            std::make_unique<TGUITestRunner>(FRoot, QStringList{QStringLiteral("TestQuillmark")}, TCallTraceSource());
        FWindow->show();
        return *FWindow;
    }
    // Goes from the root to its only suite to the test: 0 is TestPasses, 1 is TestKeepsARange.
    // Valid only after Open().
    QTreeWidgetItem& Node(int anIndex) const { return *FWindow->Tree().topLevelItem(0)->child(0)->child(anIndex); }
    QString LeaksCount() const
    {
        const auto* label = FWindow->Counts().findChild<QLabel*>(QStringLiteral("leaksCount"));
        return label != nullptr && !label->isHidden() ? label->text() : QStringLiteral("<none>");
    }

    TTestSuite FRoot{"All Tests"};
    std::shared_ptr<ILiveObjectProbe> FPrevious;
    std::unique_ptr<TGUITestRunner> FWindow;
};

// Built from the entry that TestKeepsARange adds: its name, its source and its count of 1.
const QString kLeakLine = QStringLiteral("Leaked 1 object: Range from Cells(1, 1), 1 reference");

TEST_F(RunnerWindowLeakTest, ALeakedTestHasItsOwnMarkARowNamingTheObjectsAndACount)
{
    Open();
    EXPECT_EQ(LeaksCount(), QStringLiteral("Leaks: 0"));
    FWindow->RunAction().trigger();
    QTreeWidgetItem& leaked = Node(1);
    EXPECT_EQ(MarkOf(Node(0)), TNodeMark::Passed);
    EXPECT_EQ(MarkOf(leaked), TNodeMark::Leaked);
    EXPECT_EQ(leaked.text(MarkColumn), QStringLiteral("leaked"));
    EXPECT_EQ(MarkOf(*FWindow->Tree().topLevelItem(0)), TNodeMark::Leaked) << "a leak outweighs a pass";
    ASSERT_EQ(DetailTexts(leaked), QStringList{kLeakLine});
    for (int index = 0; index < leaked.childCount(); ++index)
        EXPECT_FALSE(leaked.child(index)->icon(NameColumn).isNull()) << "the row has the leak's mark";
    EXPECT_TRUE(DetailTexts(Node(0)).isEmpty());

    EXPECT_EQ(LeaksCount(), QStringLiteral("Leaks: 1"));
    EXPECT_TRUE(FWindow->Counts().ShowsTrouble());
    EXPECT_TRUE(FWindow->statusBar()->currentMessage().endsWith(QStringLiteral(": 0 failures, 0 errors, 1 leak")))
        << FWindow->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(FWindow->Tree().currentItem(), &leaked) << "the run ends on the first test to look at";
    EXPECT_TRUE(FWindow->ReportPage().XmlText().contains(QStringLiteral("Result=\"Leaked\"")));

    // Needs no selection of its own: the run left the leaked test as the current row.
    FWindow->CopySelectedRow();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("TLeakySamples.TestKeepsARange: leaked\n") + kLeakLine);
    EXPECT_TRUE(FWindow->Details().Text().contains(kLeakLine)) << FWindow->Details().Text().toStdString();
}

TEST_F(RunnerWindowLeakTest, AllowingLeaksKeepsTheBarGreenAndIsKeptForTheNextSession)
{
    Open();
    FWindow->RunAction().trigger();
    ASSERT_TRUE(FWindow->Counts().ShowsTrouble());
    // The bar turns without a second run, so the setting is applied to the result already held.
    FWindow->AllowLeaksAction().trigger();
    EXPECT_FALSE(FWindow->Counts().ShowsTrouble());
    EXPECT_TRUE(FWindow->LastResult()->WasSuccessful());
    FWindow->close();
    Open();
    EXPECT_TRUE(FWindow->AllowLeaksAction().isChecked());
    FWindow->RunAction().trigger();
    // Allowing leaks changes the verdict only; the leak is still counted.
    EXPECT_EQ(LeaksCount(), QStringLiteral("Leaks: 1"));
    EXPECT_FALSE(FWindow->Counts().ShowsTrouble());
    FWindow->AllowLeaksAction().trigger();
    EXPECT_TRUE(FWindow->Counts().ShowsTrouble());
}

TEST_F(RunnerWindowLeakTest, TheFailureCommandsTakeALeakedTest)
{
    Open();
    FWindow->RunAction().trigger();
    // The run ended on the leaked row, so the selection moves off it first; otherwise the next
    // command would prove nothing.
    FWindow->Tree().setCurrentItem(&Node(0));
    FWindow->NextFailureAction().trigger();
    EXPECT_EQ(FWindow->Tree().currentItem(), &Node(1));
    FWindow->OnlyFailuresAction().trigger();
    EXPECT_TRUE(Node(0).isHidden());
    EXPECT_FALSE(Node(1).isHidden());
    FWindow->OnlyFailuresAction().trigger();
    FWindow->RunFailedAction().trigger();
    ASSERT_NE(FWindow->LastResult(), nullptr);
    // Stops here on any other count, as the next line reads the first run by index.
    ASSERT_EQ(FWindow->LastResult()->RunCount(), 1);
    EXPECT_EQ(FWindow->LastResult()->GetRuns()[0].TestName, "TestKeepsARange");
}

} // namespace
