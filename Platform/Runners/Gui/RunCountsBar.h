#pragma once
// The bar under the tree: the counts of runs, errors, failures and tests the run leaves out, a
// progress bar that is green while every test passed and turns red at the first failure or
// error, and a note of the ticked tests the filter hides (so Run leaves them out).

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
  void Show(int aRuns, int anErrors, int aFailures);
  // The note shows while aCount is not zero.
  void ShowHiddenTicked(int aCount);

  QProgressBar& ProgressBar() const { return *FProgress; }
  // True once the current run had a failure or error (the bar is red).
  bool ShowsTrouble() const { return FTrouble; }

private:
  void SetBarColor(const QColor& aColor);

  QLabel* FRuns;
  QLabel* FErrors;
  QLabel* FFailures;
  QLabel* FNotRun;
  QProgressBar* FProgress;
  QLabel* FHiddenTicked;
  int FTotal = 0;
  int FTestsInTree = 0;
  bool FTrouble = false;
};
