/*
 * Builds the page's widgets and layouts and keeps pointers to the ones that other code reaches
 * through the accessors. The constructor creates the vertical splitter and fills it from two
 * builder methods. Those builders also set the member pointers, so the accessors can dereference
 * them once construction is done. Widgets are created with a parent, so Qt deletes them together
 * with the page.
 */
#include "Platform/Runners/Gui/TestsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Platform/Runners/Gui/CopyShortcutKeeper.h"
#include "Platform/Runners/Gui/DetailsPane.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/Runners/Gui/TextSearch.h"

TTestsPage::TTestsPage(QAction& anOnlyFailures, QWidget* aParent) : QWidget(aParent)
{
    FTreeSplitter = new QSplitter(Qt::Vertical, this);
    FTreeSplitter->setObjectName(QStringLiteral("treeSplitter"));
    FTreeSplitter->addWidget(CreateUpperPart(anOnlyFailures));
    FTreeSplitter->addWidget(CreateLowerPart());
    // The indexes follow the order of the addWidget calls: 0 is the part with the tree, 1 the part
    // with the details and the log. The weights 3 and 2 favour the tree when the page grows.
    FTreeSplitter->setStretchFactor(0, 3);
    FTreeSplitter->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTreeSplitter);
}

QWidget* TTestsPage::CreateUpperPart(QAction& anOnlyFailures)
{
    auto* upper = new QWidget(this);
    FFilter = new QLineEdit(upper);
    FFilter->setObjectName(QStringLiteral("testFilter"));
    FFilter->setPlaceholderText(QStringLiteral("Filter tests by name (Ctrl+L)"));
    FFilter->setAccessibleName(QStringLiteral("Filter tests by name"));
    FFilter->setClearButtonEnabled(true);
    TCopyShortcutKeeper::KeepCopyFor(*FFilter);
    FOnlyFailuresButton = new QToolButton(upper);
    FOnlyFailuresButton->setObjectName(QStringLiteral("onlyFailures"));
    // The button takes its text and checked state from the window's action and triggers it when
    // clicked, so the toggle has one state wherever it is shown. The page does not own the action.
    FOnlyFailuresButton->setDefaultAction(&anOnlyFailures);
    FOnlyFailuresButton->setFocusPolicy(Qt::StrongFocus);
    FFilterNote = new QLabel(upper);
    FFilterNote->setObjectName(QStringLiteral("filterNote"));
    // Hidden explicitly, so it stays hidden when the page is shown, and the layout reserves no
    // room for it.
    FFilterNote->hide();
    FTree = new TTestTreeWidget(upper);
    FTree->setObjectName(QStringLiteral("testTree"));
    FTree->setAccessibleName(QStringLiteral("Tests"));
    FCounts = new TRunCountsBar(upper);

    // Created without a parent; addLayout below hands it over to the upper part's layout.
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(FFilter, 1);
    filterRow->addWidget(FOnlyFailuresButton);
    auto* layout = new QVBoxLayout(upper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(filterRow);
    layout->addWidget(FFilterNote);
    layout->addWidget(FTree, 1);
    layout->addWidget(FCounts);
    return upper;
}

QWidget* TTestsPage::CreateLowerPart()
{
    auto* lower = new QWidget(this);
    FDetails = new TDetailsPane(lower);
    FLog = new QPlainTextEdit(lower);
    FLog->setObjectName(QStringLiteral("runLog"));
    FLog->setAccessibleName(QStringLiteral("Run log"));
    FLog->setReadOnly(true);
    // Has to follow setReadOnly, which resets these flags to mouse selection. The keyboard flag
    // lets the log be selected and copied without a mouse.
    FLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab leaves the log instead of being kept by it, so keyboard users are not caught there.
    FLog->setTabChangesFocus(true);
    TCopyShortcutKeeper::KeepCopyFor(*FLog);
    FSearch = new QLineEdit(lower);
    FSearch->setObjectName(QStringLiteral("searchBox"));
    FSearch->setPlaceholderText(QStringLiteral("Search details and log (Ctrl+F, F3 for the next)"));
    FSearch->setAccessibleName(QStringLiteral("Search details and log"));
    FSearch->setClearButtonEnabled(true);
    TCopyShortcutKeeper::KeepCopyFor(*FSearch);
    FSearchCount = new QLabel(lower);
    FSearchCount->setObjectName(QStringLiteral("searchCount"));
    // Dereferences the widgets created above, so it has to come after them. The order of the list
    // is the search order: details first, then the log.
    FTextSearch = new TTextSearch(*FSearch, *FSearchCount, {&FDetails->TextView(), FLog}, this);

    FDetailsSplitter = new QSplitter(Qt::Horizontal, lower);
    FDetailsSplitter->setObjectName(QStringLiteral("detailsSplitter"));
    FDetailsSplitter->addWidget(FDetails);
    FDetailsSplitter->addWidget(FLog);
    FDetailsSplitter->setStretchFactor(0, 3);
    FDetailsSplitter->setStretchFactor(1, 2);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(FSearch, 1);
    searchRow->addWidget(FSearchCount);
    auto* layout = new QVBoxLayout(lower);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(searchRow);
    layout->addWidget(FDetailsSplitter, 1);
    return lower;
}
