/*
 * Looks only at the argument after the program's name; without one, the answer is no.
 */
#include "Platform/Runners/Gui/RunArguments.h"

bool AsksForImmediateRun(const QStringList& anArguments)
{
    if (anArguments.size() < 2)
        return false;
    const QString& first = anArguments.at(1);
    return first == QLatin1String("--now") || first == QLatin1String("-n");
}
