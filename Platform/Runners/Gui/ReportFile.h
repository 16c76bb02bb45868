#pragma once
// Saving a report the window shows.

#include <QString>

// Writes aText (UTF-8) to aFileName whole or not at all: an earlier file of that name survives
// a failed save. Returns an empty string on success, otherwise the reason, naming the file.
QString SaveReportFile(const QString& aFileName, const QString& aText);
