#pragma once
// Collects, for the test running now, the invoke lines the diagnostics module hands to its
// observers: the same text as the diagnostics log's lines, seen even while the file log is
// inactive, so the window can show under each test the automation calls it made.

#include <QStringList>

#include <memory>

class DiagnosticsObserverToken;

class TCallLineCapture final {
public:
  // Observes the diagnostics lines for as long as this object lives.
  TCallLineCapture();
  ~TCallLineCapture();
  TCallLineCapture(const TCallLineCapture&) = delete;
  TCallLineCapture& operator=(const TCallLineCapture&) = delete;

  // A test starts: lines from now on belong to it.
  void BeginTest();
  // The test ended: its lines, and no collecting until the next BeginTest.
  QStringList EndTest();

private:
  void Take(const std::string& aLine);

  QStringList FLines;
  bool FCollecting = false;
  std::unique_ptr<DiagnosticsObserverToken> FToken;
};
