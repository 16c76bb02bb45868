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

// GoogleTest prints a QString as its text.
inline void PrintTo(const QString& aText, std::ostream* anOut)
{
  *anOut << '"' << aText.toStdString() << '"';
}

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

  std::unique_ptr<TGUITestRunner> FWindow;
};
