/*
 * Keeps the last run's two reports as text and offers them for copying and saving. SetReports is
 * the one place where they change, and it sets the buttons to match. The save buttons go through
 * AskAndSave, which asks for a name and hands the text to SaveReportFile; SaveXmlReport and
 * SaveJUnitReport skip the question and return the problem to the caller.
 */
#include "Platform/Runners/Gui/ReportPage.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Runners/Gui/CopyShortcutKeeper.h"
#include "Platform/Runners/Gui/ReportFile.h"

TReportPage::TReportPage(QWidget* aParent)
    : QWidget(aParent), FXmlView(new QPlainTextEdit(this)), FCopy(new QPushButton(QStringLiteral("&Copy"), this)),
      FSaveXml(new QPushButton(QStringLiteral("&Save XML report..."), this)),
      FSaveJUnit(new QPushButton(QStringLiteral("Save &JUnit report..."), this))
{
    FXmlView->setObjectName(QStringLiteral("xmlReport"));
    FXmlView->setReadOnly(true);
    // Comes after setReadOnly, which sets the interaction flags itself and would drop selecting by
    // keyboard.
    FXmlView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FXmlView->setLineWrapMode(QPlainTextEdit::NoWrap);
    FXmlView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FXmlView->setPlaceholderText(QStringLiteral("The report of a run shows here once it ends."));
    // The window uses Ctrl+C to quit; this keeps the key for copying while the report has the
    // focus.
    TCopyShortcutKeeper::KeepCopyFor(*FXmlView);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FCopy);
    buttons->addStretch(1);
    buttons->addWidget(FSaveXml);
    buttons->addWidget(FSaveJUnit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FXmlView, 1);
    layout->addLayout(buttons);

    connect(FCopy, &QPushButton::clicked, this, &TReportPage::CopyAll);
    connect(FSaveXml, &QPushButton::clicked, this, &TReportPage::AskAndSaveXml);
    connect(FSaveJUnit, &QPushButton::clicked, this, &TReportPage::AskAndSaveJUnit);
    // Starts without a report, which disables all three buttons, so they must exist by now.
    SetReports({}, {});
}

void TReportPage::SetReports(const QString& anXmlReport, const QString& aJUnitReport)
{
    // Copying and saving use this string, not the view's text, so they do not depend on how the
    // view holds it.
    FXmlReport = anXmlReport;
    FXmlView->setPlainText(anXmlReport);
    FJUnitReport = aJUnitReport;
    const bool haveReport = !anXmlReport.isEmpty();
    FCopy->setEnabled(haveReport);
    FSaveXml->setEnabled(haveReport);
    FSaveJUnit->setEnabled(!aJUnitReport.isEmpty());
}

QString TReportPage::SaveXmlReport(const QString& aFileName) const { return SaveReportFile(aFileName, XmlText()); }

QString TReportPage::SaveJUnitReport(const QString& aFileName) const { return SaveReportFile(aFileName, FJUnitReport); }

void TReportPage::AskAndSaveXml()
{
    AskAndSave(QStringLiteral("Save XML report"), QStringLiteral("TestResults.xml"), FXmlReport);
}

void TReportPage::AskAndSaveJUnit()
{
    AskAndSave(QStringLiteral("Save JUnit report"), QStringLiteral("junit.xml"), FJUnitReport);
}

void TReportPage::CopyAll() { QApplication::clipboard()->setText(XmlText()); }

void TReportPage::AskAndSave(const QString& aCaption, const QString& aSuggestedName, const QString& aText)
{
    // The window's menu actions lead here as well as the buttons, so an empty report is turned
    // away here too.
    if (aText.isEmpty())
        return;
    const QString fileName = QFileDialog::getSaveFileName(this, aCaption, aSuggestedName,
                                                          QStringLiteral("XML files (*.xml);;All files (*)"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    const QString problem = SaveReportFile(fileName, aText);
    if (!problem.isEmpty())
        QMessageBox::warning(this, aCaption, problem);
}
