#pragma once
// What the window tests share: a window over the sample tests, the nodes of its tree looked up
// by name, and small readers of what the window shows.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "Platform/Runners/Gui/RunnerSettings.h"
#include "Platform/Runners/Gui/TGUITestRunner.h"
#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/TestFramework/CallTrace.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "tests/Platform/Runners/SampleTests.h"

// Sets an environment variable, or removes it for a null value, for its own lifetime.
class TScopedVariable {
public:
    TScopedVariable(const char* aName, const char* aValue)
        : FName(aName), FWasSet(qEnvironmentVariableIsSet(aName)), FSaved(qgetenv(aName))
    {
        if (aValue != nullptr)
            qputenv(aName, aValue);
        else
            qunsetenv(aName);
    }
    ~TScopedVariable()
    {
        if (FWasSet)
            qputenv(FName, FSaved);
        else
            qunsetenv(FName);
    }
    TScopedVariable(const TScopedVariable&) = delete;
    TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
    const char* FName;
    bool FWasSet;
    QByteArray FSaved;
};

// GoogleTest prints a QString as its text.
inline void PrintTo(const QString& aText, std::ostream* anOut) { *anOut << '"' << aText.toStdString() << '"'; }

inline const QString Sample = QStringLiteral("TSampleTests");
inline const QString Other = QStringLiteral("TOtherSampleTests");

inline QStringList ChildNames(const QTreeWidgetItem& anItem)
{
    QStringList names;
    for (int index = 0; index < anItem.childCount(); ++index) {
        if (!IsDetailRow(*anItem.child(index)))
            names << anItem.child(index)->text(NameColumn);
    }
    return names;
}

inline QStringList DetailTexts(const QTreeWidgetItem& anItem)
{
    QStringList texts;
    for (int index = 0; index < anItem.childCount(); ++index) {
        if (IsDetailRow(*anItem.child(index)))
            texts << anItem.child(index)->text(NameColumn);
    }
    return texts;
}

// The calls the window shows here: the invoke lines the sample tests hand to the diagnostics
// module, as the program passes them.
inline TCallTraceSource SampleCallTrace()
{
    return [](TCallTraceSink aSink) -> TCallTraceSubscription {
        return std::make_shared<DiagnosticsObserverToken>(AddDiagnosticsObserver(std::move(aSink)));
    };
}

inline QString ReadFile(const QString& aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// Each test starts from a first session: nothing saved by an earlier window.
class RunnerWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRunnerState(); }
    void TearDown() override
    {
        TSampleTests::DuringPassingTest = nullptr;
        FWindow.reset();
        ClearRunnerState();
    }

    TGUITestRunner& Open(const QStringList& anArguments = {QStringLiteral("TestQuillmark")},
                         const TCallTraceSource& aCallTrace = SampleCallTrace())
    {
        FWindow = std::make_unique<TGUITestRunner>(GetTestRegistry(), anArguments, aCallTrace);
        FWindow->show();
        return *FWindow;
    }

    QTreeWidgetItem& Root() const { return *FWindow->Tree().topLevelItem(0); }
    QTreeWidgetItem& Suite(const QString& aName) const
    {
        for (int index = 0; index < Root().childCount(); ++index) {
            if (Root().child(index)->text(NameColumn) == aName)
                return *Root().child(index);
        }
        throw std::runtime_error("no suite " + aName.toStdString());
    }
    QTreeWidgetItem& Test(const QString& aSuite, const QString& aName) const
    {
        QTreeWidgetItem& suite = Suite(aSuite);
        for (int index = 0; index < suite.childCount(); ++index) {
            if (suite.child(index)->text(NameColumn) == aName)
                return *suite.child(index);
        }
        throw std::runtime_error("no test " + aName.toStdString());
    }

    QTreeWidgetItem& TestNamed(const QString& aName) const
    {
        return aName == QLatin1String("TestAlone") ? Test(Other, aName) : Test(Sample, aName);
    }
    // The first detail row of aTest whose text starts with aPrefix.
    QTreeWidgetItem& DetailRow(const QString& aTest, const QString& aPrefix) const
    {
        QTreeWidgetItem& test = TestNamed(aTest);
        for (int index = 0; index < test.childCount(); ++index) {
            if (IsDetailRow(*test.child(index)) && test.child(index)->text(NameColumn).startsWith(aPrefix))
                return *test.child(index);
        }
        throw std::runtime_error("no detail row " + aPrefix.toStdString());
    }
    // The test nodes, by name, that are ticked and those in view.
    QStringList TickedTests() const
    {
        QStringList names;
        for (const QString& name : AllTests) {
            if (TestNamed(name).checkState(NameColumn) == Qt::Checked)
                names << name;
        }
        return names;
    }
    QStringList TestsInView() const
    {
        QStringList names;
        for (const QString& name : AllTests) {
            bool hidden = false;
            for (const QTreeWidgetItem* item = &TestNamed(name); item != nullptr; item = item->parent())
                hidden = hidden || item->isHidden();
            if (!hidden)
                names << name;
        }
        return names;
    }

    static inline const QStringList AllTests{"TestPasses", "TestFailsAssertion", "TestRaisesException", "TestAlone"};
    std::unique_ptr<TGUITestRunner> FWindow;
};
