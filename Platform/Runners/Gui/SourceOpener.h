#pragma once
// "Open source": a failure's file and line opened in the user's editor. $VISUAL, or else
// $EDITOR, names the editor (with its own arguments, split as a shell splits words); it gets
// "+LINE FILE", which vi, Emacs, nano, gedit, Kate and most others understand. Without either,
// the desktop's handler for the file opens it (at its start: no handler is told a line).

#include <QString>
#include <QStringList>

struct TSourceLocation {
    QString File;
    int Line = 0;
};

// The editor's command line for aLocation: program first. Empty when neither aVisual nor
// anEditor names a program.
QStringList EditorCommand(const QString& aVisual, const QString& anEditor, const TSourceLocation& aLocation);

// Opens aLocation as described above, reading VISUAL and EDITOR from the environment. Returns
// an empty string when the editor or handler was started, otherwise the reason.
QString OpenSource(const TSourceLocation& aLocation);
