#pragma once
// The pane below the tree: everything known of the selected node as selectable text, with a
// Copy button (the selection when there is one, otherwise the whole text).

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TDetailsPane final : public QWidget {
    Q_OBJECT
public:
    explicit TDetailsPane(QWidget* aParent = nullptr);

    void Show(const QString& aText);
    QString Text() const;
    QPlainTextEdit& TextView() const { return *FText; }
    QPushButton& CopyButton() const { return *FCopy; }
    // Puts the selected text, or all of it when nothing is selected, on the clipboard.
    void Copy();

private:
    QPlainTextEdit* FText;
    QPushButton* FCopy;
};
