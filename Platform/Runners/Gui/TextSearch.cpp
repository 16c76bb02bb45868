/*
 * Finds the box's text in a list of text fields, highlights the matches and steps through them.
 * Matches are not stored: Matches() searches the documents afresh for each highlight, count or
 * move, so cursors never outlive a change of text. What persists between calls is FCurrent, an
 * index into that fresh list, with -1 for no current match.
 */
#include "Platform/Runners/Gui/TextSearch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <utility>

namespace {

const QColor MatchColor(0xff, 0xe0, 0x80);

} // namespace

TTextSearch::TTextSearch(QLineEdit& aBox, QLabel& aCount, std::vector<QPlainTextEdit*> aFields, QObject* aParent)
    : QObject(aParent), FBox(aBox), FCount(aCount), FFields(std::move(aFields))
{
    connect(&FBox, &QLineEdit::textChanged, this, [this] {
        // The old index counted matches of the previous text, so it is dropped before Refresh; the
        // next Enter starts at the first match.
        FCurrent = -1;
        Refresh();
    });
    connect(&FBox, &QLineEdit::returnPressed, this, &TTextSearch::FindNext);
    for (QPlainTextEdit* field : FFields)
        connect(field, &QPlainTextEdit::textChanged, this, &TTextSearch::Refresh);
    Refresh();
}

std::vector<TTextSearch::TMatch> TTextSearch::Matches() const
{
    std::vector<TMatch> matches;
    const QString text = FBox.text();
    if (text.isEmpty())
        return matches;
    for (QPlainTextEdit* field : FFields) {
        QTextCursor cursor(field->document());
        while (true) {
            // A search from a cursor with a selection starts after that selection, so the loop
            // advances and matches do not overlap: "aa" in "aaaa" is found twice.
            cursor = field->document()->find(text, cursor);
            if (cursor.isNull())
                break;
            matches.push_back({field, cursor});
        }
    }
    return matches;
}

int TTextSearch::MatchCount() const { return static_cast<int>(Matches().size()); }

void TTextSearch::Refresh()
{
    const std::vector<TMatch> matches = Matches();
    for (QPlainTextEdit* field : FFields) {
        QList<QTextEdit::ExtraSelection> selections;
        for (const TMatch& match : matches) {
            if (match.Field != field)
                continue;
            QTextEdit::ExtraSelection selection;
            selection.cursor = match.Cursor;
            selection.format.setBackground(MatchColor);
            selections << selection;
        }
        // Also set when the list is empty, which removes the highlights of an earlier search.
        field->setExtraSelections(selections);
    }
    if (FBox.text().isEmpty())
        FCount.clear();
    else if (matches.empty())
        FCount.setText(QStringLiteral("No match"));
    else
        FCount.setText(QStringLiteral("%1 match%2").arg(matches.size()).arg(matches.size() == 1 ? "" : "es"));
    // Texts can shrink between moves: with index 4 and 3 matches left, the position is forgotten.
    if (FCurrent >= static_cast<int>(matches.size()))
        FCurrent = -1;
}

void TTextSearch::FindNext() { Move(true); }

void TTextSearch::FindPrevious() { Move(false); }

void TTextSearch::Move(bool aForward)
{
    const std::vector<TMatch> matches = Matches();
    if (matches.empty())
        return;
    const int count = static_cast<int>(matches.size());
    // Without a current match, forward starts at the first and backward at the last. Otherwise
    // adding count - 1 steps back without going negative: with 5 matches, back from 0 gives (0 +
    // 4) % 5 = 4, and forward from 4 gives 5 % 5 = 0.
    if (FCurrent < 0)
        FCurrent = aForward ? 0 : count - 1;
    else
        FCurrent = (FCurrent + (aForward ? 1 : count - 1)) % count;
    const TMatch& match = matches[static_cast<std::size_t>(FCurrent)];
    match.Field->setTextCursor(match.Cursor);
    match.Field->ensureCursorVisible();
    FCount.setText(QStringLiteral("%1 of %2").arg(FCurrent + 1).arg(count));
}
