#pragma once
// Ctrl+C is the window's Quit shortcut, yet a focused text field must still copy with it. This
// filter claims the Copy key sequence for the widget it is installed on, so Qt delivers the key
// to the field instead of triggering the window-wide shortcut.

#include <QObject>

class QWidget;

class TCopyShortcutKeeper final : public QObject {
    Q_OBJECT
public:
    explicit TCopyShortcutKeeper(QObject* aParent) : QObject(aParent) {}

    // Installs one keeper (owned by aField) on aField.
    static void KeepCopyFor(QWidget& aField);

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
};
