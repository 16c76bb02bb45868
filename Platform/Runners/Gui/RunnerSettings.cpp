/*
 * Carries a TRunnerState to and from a QSettings store, one key for each field. Loading, saving
 * and clearing each open the store anew through Store, so they reach the same file. A new field
 * needs a key and a line in both LoadRunnerState and SaveRunnerState, or it is lost between
 * sessions.
 */
#include "Platform/Runners/Gui/RunnerSettings.h"

#include <QSettings>

namespace {

// Saved files use these names: after a key is changed, the value stored under the old one is no
// longer read.
const QString GeometryKey = QStringLiteral("window/geometry");
const QString WindowStateKey = QStringLiteral("window/state");
const QString TreeSplitterKey = QStringLiteral("window/treeSplitter");
const QString DetailsSplitterKey = QStringLiteral("window/detailsSplitter");
const QString UntickedKey = QStringLiteral("tree/unticked");
const QString SortColumnKey = QStringLiteral("tree/sortColumn");
const QString SortDescendingKey = QStringLiteral("tree/sortDescending");
const QString FilterKey = QStringLiteral("filter/text");
const QString OnlyFailuresKey = QStringLiteral("filter/onlyFailures");
const QString AllowLeaksKey = QStringLiteral("run/allowLeaks");

// An INI file on every system, so the file is the same wherever the runner runs.
QSettings Store()
{
    // QSettings cannot be copied; returning the temporary directly builds it in the caller's
    // variable.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmark"),
                     QStringLiteral("TestRunner"));
}

} // namespace

TRunnerState LoadRunnerState()
{
    const QSettings store = Store();
    TRunnerState state;
    // A missing key gives an invalid QVariant, which converts to an empty array, list or string;
    // the flags and the sort column name their defaults.
    state.Geometry = store.value(GeometryKey).toByteArray();
    state.WindowState = store.value(WindowStateKey).toByteArray();
    state.TreeSplitter = store.value(TreeSplitterKey).toByteArray();
    state.DetailsSplitter = store.value(DetailsSplitterKey).toByteArray();
    state.UntickedTests = store.value(UntickedKey).toStringList();
    state.FilterText = store.value(FilterKey).toString();
    state.OnlyFailures = store.value(OnlyFailuresKey, false).toBool();
    state.AllowLeaks = store.value(AllowLeaksKey, false).toBool();
    state.SortColumn = store.value(SortColumnKey, 0).toInt();
    state.SortDescending = store.value(SortDescendingKey, false).toBool();
    return state;
}

bool SaveRunnerState(const TRunnerState& aState)
{
    QSettings store = Store();
    store.setValue(GeometryKey, aState.Geometry);
    store.setValue(WindowStateKey, aState.WindowState);
    store.setValue(TreeSplitterKey, aState.TreeSplitter);
    store.setValue(DetailsSplitterKey, aState.DetailsSplitter);
    store.setValue(UntickedKey, aState.UntickedTests);
    store.setValue(FilterKey, aState.FilterText);
    store.setValue(OnlyFailuresKey, aState.OnlyFailures);
    store.setValue(AllowLeaksKey, aState.AllowLeaks);
    store.setValue(SortColumnKey, aState.SortColumn);
    store.setValue(SortDescendingKey, aState.SortDescending);
    // Writes the file now, so that status can tell of a failed write before the answer is
    // returned.
    store.sync();
    return store.status() == QSettings::NoError;
}

void ClearRunnerState()
{
    QSettings store = Store();
    store.clear();
    store.sync();
}
