#pragma once
// What the window keeps between sessions, in the user's settings folder
// (~/.config/Quillmark/TestRunner.ini, or under $XDG_CONFIG_HOME): the window's geometry and
// splitters, the unticked tests, the filter, the "only failures and errors" toggle, "allow
// leaks" and the sort. Nothing is kept of a run's results.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TRunnerState {
    QByteArray Geometry;
    QByteArray WindowState;
    QByteArray TreeSplitter;
    QByteArray DetailsSplitter;
    // Tests by qualified name ("TSuite.TestName"): a test that is not named is ticked.
    QStringList UntickedTests;
    QString FilterText;
    bool OnlyFailures = false;
    bool AllowLeaks = false;
    int SortColumn = 0;
    bool SortDescending = false;
};

// The state saved last; every field empty (all tests ticked) when nothing was saved or the file
// cannot be read.
TRunnerState LoadRunnerState();
// Returns false when the settings could not be written.
bool SaveRunnerState(const TRunnerState& aState);
// Forgets everything saved.
void ClearRunnerState();
