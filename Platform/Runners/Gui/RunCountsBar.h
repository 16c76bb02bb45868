#pragma once
// The bar under the tree: the counts of runs, errors, failures, leaks and tests the run leaves
// out, a progress bar that is green while every test passed and turns red at the first failure
// or error (or leak, unless leaks are allowed), and a note of the ticked tests the filter hides
// (so Run leaves them out).

#include <QWidget>

class QLabel;
class QProgressBar;

class TRunCountsBar final : public QWidget {
    Q_OBJECT
public:
    explicit TRunCountsBar(QWidget* aParent = nullptr);

    // A run of aTotal of the tree's aTestsInTree tests begins: counts at zero, bar empty and
    // green. Before any run: Start(0, aTestsInTree).
    void Start(int aTotal, int aTestsInTree);
    void Show(int aRuns, int anErrors, int aFailures, int aLeaks = 0);
    // Whether leaked tests leave the bar green (the window's "Allow leaks").
    void SetLeaksAllowed(bool anAllowed);
    // The note shows while aCount is not zero.
    void ShowHiddenTicked(int aCount);

    QProgressBar& ProgressBar() const { return *FProgress; }
    // True once the current run had a failure, an error or a leak not allowed (the bar is red).
    bool ShowsTrouble() const { return FTrouble; }

private:
    void SetBarColor(const QColor& aColor);
    void UpdateTrouble();

    QLabel* FRuns;
    QLabel* FErrors;
    QLabel* FFailures;
    QLabel* FLeaks;
    QLabel* FNotRun;
    QProgressBar* FProgress;
    QLabel* FHiddenTicked;
    int FTotal = 0;
    int FTestsInTree = 0;
    int FErrorCount = 0;
    int FFailureCount = 0;
    int FLeakCount = 0;
    bool FLeaksAllowed = false;
    bool FTrouble = false;
};
