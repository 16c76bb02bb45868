/*
 * Filters the events of one field and accepts the copy keys for it; the field is also the filter's
 * parent and so deletes it.
 */
#include "Platform/Runners/Gui/CopyShortcutKeeper.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

void TCopyShortcutKeeper::KeepCopyFor(QWidget& aField) { aField.installEventFilter(new TCopyShortcutKeeper(&aField)); }

bool TCopyShortcutKeeper::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    // Qt sends this event before it looks for a matching shortcut, so accepting it here comes in
    // time.
    if (anEvent->type() == QEvent::ShortcutOverride) {
        auto* keyEvent = static_cast<QKeyEvent*>(anEvent);
        if (keyEvent->matches(QKeySequence::Copy)) {
            // Accepting the override hands the key press to the field itself.
            keyEvent->accept();
            return true;
        }
    }
    return QObject::eventFilter(aWatched, anEvent);
}
