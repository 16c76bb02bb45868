#pragma once
// The bar under the tree: the counts of runs, errors and failures, and a progress bar that is
// green while every test passed and turns red at the first failure or error.

#include <QWidget>

class QLabel;
class QProgressBar;

class TRunCountsBar final : public QWidget {
  Q_OBJECT
public:
  explicit TRunCountsBar(QWidget* aParent = nullptr);

  // A run of aTotal tests begins: counts at zero, bar empty and green.
  void Start(int aTotal);
  void Show(int aRuns, int anErrors, int aFailures);

  QProgressBar& ProgressBar() const { return *FProgress; }
  // True once the current run had a failure or error (the bar is red).
  bool ShowsTrouble() const { return FTrouble; }

private:
  void SetBarColor(const QColor& aColor);

  QLabel* FRuns;
  QLabel* FErrors;
  QLabel* FFailures;
  QProgressBar* FProgress;
  int FTotal = 0;
  bool FTrouble = false;
};
