#include "Platform/Runners/Gui/CallLineCapture.h"

#include <utility>

TCallLineCapture::TCallLineCapture(const TCallTraceSource& aSource)
{
    if (aSource)
        FSubscription = aSource([this](const std::string& aLine) { Take(aLine); });
}

TCallLineCapture::~TCallLineCapture() { FSubscription.reset(); }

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
    // Runs inside every traced call: must not raise, and keeps nothing outside a test.
    if (FCollecting)
        FLines.append(QString::fromLocal8Bit(aLine.data(), static_cast<qsizetype>(aLine.size())));
}
