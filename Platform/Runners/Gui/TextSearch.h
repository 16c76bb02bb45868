#pragma once
// The search box over the details pane and the log: every match is highlighted as the text is
// typed, Enter or Find next moves to the next match (details first, then the log, round at
// the end), Find previous back; a label counts the matches. Case is ignored. Matches follow
// the texts as they change (a new selection, a run writing to the log).

#include <QObject>
#include <QTextCursor>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TTextSearch final : public QObject {
    Q_OBJECT
public:
    TTextSearch(QLineEdit& aBox, QLabel& aCount, std::vector<QPlainTextEdit*> aFields, QObject* aParent = nullptr);

    void FindNext();
    void FindPrevious();
    int MatchCount() const;

private:
    struct TMatch {
        QPlainTextEdit* Field;
        QTextCursor Cursor;
    };
    void Refresh();
    void Move(bool aForward);
    std::vector<TMatch> Matches() const;

    QLineEdit& FBox;
    QLabel& FCount;
    std::vector<QPlainTextEdit*> FFields;
    int FCurrent = -1;
};
