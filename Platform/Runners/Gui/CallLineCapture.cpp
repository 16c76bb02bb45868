#include "Platform/Runners/Gui/CallLineCapture.h"

#include "Source/Diagnostics/Diagnostics.h"

TCallLineCapture::TCallLineCapture()
    : FToken(std::make_unique<DiagnosticsObserverToken>(
          AddDiagnosticsObserver([this](const std::string& aLine) { Take(aLine); })))
{
}

TCallLineCapture::~TCallLineCapture() = default;

void TCallLineCapture::BeginTest()
{
  FLines.clear();
  FCollecting = true;
}

QStringList TCallLineCapture::EndTest()
{
  FCollecting = false;
  return std::exchange(FLines, {});
}

void TCallLineCapture::Take(const std::string& aLine)
{
  // Runs inside every invoke: must not raise, and keeps nothing outside a test.
  if (FCollecting)
    FLines.append(QString::fromLocal8Bit(aLine.data(), static_cast<qsizetype>(aLine.size())));
}
