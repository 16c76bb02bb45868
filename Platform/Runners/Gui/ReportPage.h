#pragma once
// The window's second page: the last run's XML report as the framework writes it, which the
// user can copy or save, and beside it the same run saved as a JUnit report.

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

class TReportPage final : public QWidget {
    Q_OBJECT
public:
    explicit TReportPage(QWidget* aParent = nullptr);

    // The reports of the run that just ended.
    void SetReports(const QString& anXmlReport, const QString& aJUnitReport);

    // The report as the writer gave it (what Copy and Save use).
    const QString& XmlText() const { return FXmlReport; }
    QPlainTextEdit& XmlView() const { return *FXmlView; }

    // Save the shown reports; empty on success, otherwise the reason (nothing was written).
    QString SaveXmlReport(const QString& aFileName) const;
    QString SaveJUnitReport(const QString& aFileName) const;

    // Ask the user for a file name, then save (a failure is shown in a message box).
    void AskAndSaveXml();
    void AskAndSaveJUnit();
    // Puts the whole XML report on the clipboard.
    void CopyAll();

private:
    void AskAndSave(const QString& aCaption, const QString& aSuggestedName, const QString& aText);

    QPlainTextEdit* FXmlView;
    QPushButton* FCopy;
    QPushButton* FSaveXml;
    QPushButton* FSaveJUnit;
    QString FXmlReport;
    QString FJUnitReport;
};
