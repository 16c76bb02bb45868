/*
 * Builds plain text from what the test tree holds and stores nothing itself. Each text is gathered
 * as a list of lines and joined with line breaks at the end. RowCopyText and NodeDetailsText first
 * settle what kind of row they were given and only then read its result or counts, because the
 * helpers take the kind for granted.
 */
#include "Platform/Runners/Gui/NodeTexts.h"

#include <QStringList>
#include <QTreeWidgetItem>

#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestCase.h"

namespace {

// A negative aSeconds means that no time is to be shown: None with -1.0 and false gives just "not
// run".
QString ResultWords(TNodeMark aMark, double aSeconds, bool aFromEarlierRun)
{
    QString words = aMark == TNodeMark::None ? QStringLiteral("not run") : MarkWord(aMark);
    if (aSeconds >= 0.0)
        words += QStringLiteral(", ") + QString::fromStdString(DurationText(aSeconds));
    if (aFromEarlierRun)
        words += QStringLiteral(", earlier run");
    return words;
}

QString CountsLine(const TNodeCounts& aCounts)
{
    // The leaked part brings its own comma and blank because %4 and %5 touch: "3 passed, 1 failed,
    // 0 in error, 2 leaked, 4 not run". Without leaks it vanishes.
    const QString leaked = aCounts.Leaked > 0 ? QStringLiteral("%1 leaked, ").arg(aCounts.Leaked) : QString();
    return QStringLiteral("%1 passed, %2 failed, %3 in error, %4%5 not run")
        .arg(aCounts.Passed)
        .arg(aCounts.Failed)
        .arg(aCounts.Errors)
        .arg(leaked)
        .arg(aCounts.NotRun);
}

bool IsTestCaseNode(const TTestTreeWidget& aTree, const QTreeWidgetItem& anItem)
{
    // dynamic_cast of a null pointer gives null, so a row without a test is no test case.
    return dynamic_cast<const TTestCase*>(aTree.TestOf(&anItem)) != nullptr;
}

// aNode must be a test case's own node, since what TestOf returns is dereferenced; NodeDetailsText
// checks this before calling.
QString TestDetails(const TTestTreeWidget& aTree, const QTreeWidgetItem& aNode)
{
    QStringList lines{aTree.QualifiedName(aNode)};
    const TShownResult* result = aTree.ResultOf(*aTree.TestOf(&aNode));
    if (result == nullptr) {
        // Without a result there is no time either, so -1.0 keeps it out and the node's mark alone
        // gives the words.
        lines << QStringLiteral("Result: ") + ResultWords(MarkOf(aNode), -1.0, false);
        return lines.join('\n');
    }
    lines << QStringLiteral("Result: ") + ResultWords(result->Mark, result->Seconds, result->FromEarlierRun);
    if (result->Failure) {
        lines << FailureLines(*result->Failure);
        if (!result->Failure->SourceFileName.empty()) {
            lines << QStringLiteral("Source: %1:%2")
                         .arg(QString::fromStdString(result->Failure->SourceFileName))
                         .arg(result->Failure->LineNumber);
        }
    }
    if (result->Leaks.Any())
        lines << LeakLine(result->Leaks);
    if (!result->Calls.isEmpty()) {
        // The empty string becomes a blank line that sets the calls apart.
        lines << QString() << QStringLiteral("Calls (%1):").arg(result->Calls.size());
        for (const QString& call : result->Calls)
            lines << QStringLiteral("  ") + call;
    }
    return lines.join('\n');
}

QString ParentDetails(const TTestTreeWidget& aTree, const QTreeWidgetItem& aNode)
{
    const TNodeCounts counts = aTree.CountsUnder(aNode);
    QStringList lines{aTree.QualifiedName(aNode), QStringLiteral("%1 test%2: %3")
                                                      .arg(counts.Tests)
                                                      .arg(counts.Tests == 1 ? QString() : QStringLiteral("s"))
                                                      .arg(CountsLine(counts))};
    // A negative time means there is none to show.
    if (SecondsOf(aNode) >= 0.0)
        lines << QStringLiteral("Time of its tests: ") + QString::fromStdString(DurationText(SecondsOf(aNode)));
    if (counts.FromEarlierRuns > 0)
        lines << QStringLiteral("%1 of them show an earlier run's result").arg(counts.FromEarlierRuns);
    return lines.join('\n');
}

} // namespace

QString RowCopyText(const TTestTreeWidget& aTree, const QTreeWidgetItem& anItem)
{
    // Detail rows go first, as the branches below treat the row as a test, a suite or the root.
    if (IsDetailRow(anItem)) {
        QStringList lines{anItem.text(NameColumn)};
        for (int index = 0; index < anItem.childCount(); ++index)
            lines << QStringLiteral("  ") + anItem.child(index)->text(NameColumn);
        return lines.join('\n');
    }
    if (!IsTestCaseNode(aTree, anItem))
        return aTree.QualifiedName(anItem) + QStringLiteral(": ") + CountsLine(aTree.CountsUnder(anItem));
    // Unlike the details pane, the copied line leaves the time out (-1.0).
    QStringList lines{aTree.QualifiedName(anItem) + QStringLiteral(": ") +
                      ResultWords(MarkOf(anItem), -1.0, IsFromEarlierRun(anItem))};
    if (const TShownResult* result = aTree.ResultOf(*aTree.TestOf(&anItem)); result != nullptr) {
        if (result->Failure)
            lines << FailureLines(*result->Failure);
        if (result->Leaks.Any())
            lines << LeakLine(result->Leaks);
    }
    return lines.join('\n');
}

QString NodeDetailsText(const TTestTreeWidget& aTree, const QTreeWidgetItem& anItem)
{
    // NodeOf leads a detail row to the node it belongs to, so a selected failure line still gives
    // the whole test's text. It takes a non-const item, hence the cast.
    const QTreeWidgetItem* node = aTree.NodeOf(const_cast<QTreeWidgetItem*>(&anItem));
    if (node == nullptr || aTree.TestOf(node) == nullptr)
        return {};
    return IsTestCaseNode(aTree, *node) ? TestDetails(aTree, *node) : ParentDetails(aTree, *node);
}
