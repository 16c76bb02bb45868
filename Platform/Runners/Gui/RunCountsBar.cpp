/*
 * Shows a run's progress as counts and a coloured bar. Start sets the totals and puts the counts
 * back to zero; Show is then given running totals, not increments, and rewrites the labels from
 * them. The last error, failure and leak counts are kept so that UpdateTrouble can judge the
 * colour again when SetLeaksAllowed changes the rule between two calls of Show. The note of hidden
 * ticked tests does not depend on the run.
 */
#include "Platform/Runners/Gui/RunCountsBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

const QColor PassColor(0x2e, 0xa0, 0x43);
const QColor TroubleColor(0xd0, 0x30, 0x30);

// aWidest: the text the label keeps room for, so that it does not move at every count.
QLabel* AddCount(QHBoxLayout& aLayout, QWidget& aParent, const QString& anObjectName, const QString& aWidest)
{
    auto* label = new QLabel(&aParent);
    label->setObjectName(anObjectName);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(aWidest));
    aLayout.addWidget(label);
    return label;
}

} // namespace

TRunCountsBar::TRunCountsBar(QWidget* aParent) : QWidget(aParent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FRuns = AddCount(*layout, *this, QStringLiteral("runsCount"), QStringLiteral("Runs: 00/00"));
    FErrors = AddCount(*layout, *this, QStringLiteral("errorsCount"), QStringLiteral("Errors: 00"));
    FFailures = AddCount(*layout, *this, QStringLiteral("failuresCount"), QStringLiteral("Failures: 00"));
    FLeaks = AddCount(*layout, *this, QStringLiteral("leaksCount"), QStringLiteral("Leaks: 00"));
    FLeaks->setToolTip(QStringLiteral("Tests that passed but left automation objects alive"));
    FNotRun = AddCount(*layout, *this, QStringLiteral("notRunCount"), QStringLiteral("Not run: 00"));
    FNotRun->setToolTip(QStringLiteral("Tests of the tree the last run did not run"));
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("runProgress"));
    FProgress->setTextVisible(true);
    layout->addWidget(FProgress, 1);
    FHiddenTicked = new QLabel(this);
    FHiddenTicked->setObjectName(QStringLiteral("hiddenTickedCount"));
    FHiddenTicked->setToolTip(QStringLiteral("Run leaves out the tests the filter hides"));
    FHiddenTicked->hide();
    layout->addWidget(FHiddenTicked);
    // Comes last, as Start writes to the labels and the bar made above.
    Start(0, 0);
}

void TRunCountsBar::Start(int aTotal, int aTestsInTree)
{
    FTotal = aTotal;
    FTestsInTree = aTestsInTree;
    // Clearing the flag goes together with painting the bar green below: UpdateTrouble repaints
    // only when the flag changes, so Show alone would leave a red bar red.
    FTrouble = false;
    // A range of (0, 0) would make the bar a busy indicator: an empty run shows as 0 of 1 filled,
    // with its own text.
    FProgress->setRange(0, aTotal > 0 ? aTotal : 1);
    FProgress->setValue(0);
    SetBarColor(PassColor);
    Show(0, 0, 0);
}

void TRunCountsBar::Show(int aRuns, int anErrors, int aFailures, int aLeaks)
{
    FErrorCount = anErrors;
    FFailureCount = aFailures;
    FLeakCount = aLeaks;
    FRuns->setText(QStringLiteral("Runs: %1/%2").arg(aRuns).arg(FTotal));
    FErrors->setText(QStringLiteral("Errors: %1").arg(anErrors));
    FFailures->setText(QStringLiteral("Failures: %1").arg(aFailures));
    FLeaks->setText(QStringLiteral("Leaks: %1").arg(aLeaks));
    // Measured against the whole tree, not the run: after Start(3, 10), Show(2, 0, 1) gives "Runs:
    // 2/3" and "Not run: 8".
    FNotRun->setText(QStringLiteral("Not run: %1").arg(FTestsInTree - aRuns));
    FProgress->setValue(aRuns);
    FProgress->setFormat(QStringLiteral("%1 / %2").arg(aRuns).arg(FTotal));
    UpdateTrouble();
}

void TRunCountsBar::SetLeaksAllowed(bool anAllowed)
{
    FLeaksAllowed = anAllowed;
    UpdateTrouble();
}

void TRunCountsBar::UpdateTrouble()
{
    // Leaks count only while they are not allowed, so allowing them after a run turns the bar
    // green again if it had no error or failure.
    const bool trouble = FErrorCount > 0 || FFailureCount > 0 || (FLeakCount > 0 && !FLeaksAllowed);
    if (trouble != FTrouble) {
        FTrouble = trouble;
        SetBarColor(trouble ? TroubleColor : PassColor);
    }
}

void TRunCountsBar::ShowHiddenTicked(int aCount)
{
    FHiddenTicked->setText(QStringLiteral("%1 ticked test%2 hidden by the filter")
                               .arg(aCount)
                               .arg(aCount == 1 ? QString() : QStringLiteral("s")));
    FHiddenTicked->setVisible(aCount > 0);
}

void TRunCountsBar::SetBarColor(const QColor& aColor)
{
    // The chunk is painted with the palette's highlight colour.
    QPalette palette = FProgress->palette();
    palette.setColor(QPalette::Highlight, aColor);
    // The palette above is a copy, so it has to be set back on the bar to take effect.
    FProgress->setPalette(palette);
}
