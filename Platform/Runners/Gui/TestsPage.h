#pragma once
// The window's first page: the filter with the "only failures and errors" toggle beside it and
// a note when nothing matches, the test tree with the counts bar under it, and below, behind a
// splitter, the search box over the details pane and the log, side by side.

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class TDetailsPane;
class TRunCountsBar;
class TTestTreeWidget;
class TTextSearch;

class TTestsPage final : public QWidget {
    Q_OBJECT
public:
    // anOnlyFailures is the window's toggle, shown as a button beside the filter.
    explicit TTestsPage(QAction& anOnlyFailures, QWidget* aParent = nullptr);

    QLineEdit& Filter() const { return *FFilter; }
    QToolButton& OnlyFailuresButton() const { return *FOnlyFailuresButton; }
    QLabel& FilterNote() const { return *FFilterNote; }
    TTestTreeWidget& Tree() const { return *FTree; }
    TRunCountsBar& Counts() const { return *FCounts; }
    TDetailsPane& Details() const { return *FDetails; }
    QLineEdit& SearchBox() const { return *FSearch; }
    QLabel& SearchCount() const { return *FSearchCount; }
    TTextSearch& Search() const { return *FTextSearch; }
    QPlainTextEdit& Log() const { return *FLog; }
    QSplitter& TreeSplitter() const { return *FTreeSplitter; }
    QSplitter& DetailsSplitter() const { return *FDetailsSplitter; }

private:
    QWidget* CreateUpperPart(QAction& anOnlyFailures);
    QWidget* CreateLowerPart();

    QLineEdit* FFilter = nullptr;
    QToolButton* FOnlyFailuresButton = nullptr;
    QLabel* FFilterNote = nullptr;
    TTestTreeWidget* FTree = nullptr;
    TRunCountsBar* FCounts = nullptr;
    TDetailsPane* FDetails = nullptr;
    QLineEdit* FSearch = nullptr;
    QLabel* FSearchCount = nullptr;
    TTextSearch* FTextSearch = nullptr;
    QPlainTextEdit* FLog = nullptr;
    QSplitter* FTreeSplitter = nullptr;
    QSplitter* FDetailsSplitter = nullptr;
};
