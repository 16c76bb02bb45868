/*
 * Lays out a read-only text view below a row with a title and a copy button. Show replaces the
 * text, while Text and Copy read it back from the view, so no second copy has to be kept in step.
 * The child widgets have the pane as parent and are deleted with it.
 */
#include "Platform/Runners/Gui/DetailsPane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Runners/Gui/CopyShortcutKeeper.h"

TDetailsPane::TDetailsPane(QWidget* aParent)
    : QWidget(aParent), FText(new QPlainTextEdit(this)), FCopy(new QPushButton(this))
{
    FText->setObjectName(QStringLiteral("detailsText"));
    FText->setReadOnly(true);
    // Must follow setReadOnly, which sets the interaction flags itself and would undo the
    // selection by keyboard.
    FText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves the focus on to the next widget, so keyboard users are not held in the text.
    FText->setTabChangesFocus(true);
    FText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FText->setPlaceholderText(QStringLiteral("Select a test to see its details."));
    FText->setAccessibleName(QStringLiteral("Details of the selected test"));
    TCopyShortcutKeeper::KeepCopyFor(*FText);
    FCopy->setObjectName(QStringLiteral("detailsCopy"));
    FCopy->setText(QStringLiteral("Copy details"));
    FCopy->setToolTip(QStringLiteral("Copy the selected text of the details, or all of it when none is selected"));

    auto* title = new QLabel(QStringLiteral("Details"), this);
    title->setBuddy(FText);
    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(FCopy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(FText, 1);
    connect(FCopy, &QPushButton::clicked, this, &TDetailsPane::Copy);
}

void TDetailsPane::Show(const QString& aText)
{
    // Setting the text resets the cursor and loses the selection, so showing the same text again
    // leaves the view alone.
    if (FText->toPlainText() != aText)
        FText->setPlainText(aText);
}

QString TDetailsPane::Text() const { return FText->toPlainText(); }

void TDetailsPane::Copy()
{
    // Only the selection needs its separators changed, as toPlainText already uses line feeds. The
    // replacement works in place, hence on a copy of this constant.
    const QString selected = FText->textCursor().selectedText();
    // A selection separates its lines with U+2029.
    QApplication::clipboard()->setText(selected.isEmpty() ? Text() : QString(selected).replace(QChar(0x2029), '\n'));
}
