#pragma once
// Collects, for the test running now, the lines a call-trace source hands to its subscribers,
// so the window can show under each test the automation calls it made.

#include <QStringList>

#include "Platform/TestFramework/CallTrace.h"

class TCallLineCapture final {
public:
    // Subscribed to aSource for as long as this object lives; an empty source collects nothing.
    explicit TCallLineCapture(const TCallTraceSource& aSource);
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
    // Released first in the destructor: the sink writes to this object.
    TCallTraceSubscription FSubscription;
};
