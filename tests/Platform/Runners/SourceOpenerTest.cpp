// The editor command for a failure's place, and opening a file where no editor is named.

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "Platform/Runners/Gui/ReportFile.h"
#include "Platform/Runners/Gui/SourceOpener.h"
#include "tests/Platform/Runners/RunnerWindowFixture.h"

namespace {

TEST(SourceOpenerTest, EditorCommandComesFromVisualThenEditor)
{
    const TSourceLocation at{QStringLiteral("/src/My Tests.cpp"), 12};
    const struct {
        const char* Visual;
        const char* Editor;
        TSourceLocation Location;
        QStringList Command;
    } cases[] = {
        {"vim", "nano", at, {"vim", "+12", "/src/My Tests.cpp"}},
        {"", "nano", at, {"nano", "+12", "/src/My Tests.cpp"}},
        {"   ", "emacs -nw", at, {"emacs", "-nw", "+12", "/src/My Tests.cpp"}},
        {"code --wait", "", at, {"code", "--wait", "+12", "/src/My Tests.cpp"}},
        {"'/opt/my editor/ed' -x", "", at, {"/opt/my editor/ed", "-x", "+12", "/src/My Tests.cpp"}},
        {"\"/opt/a \\\"b\\\"/ed\" -x", "", at, {"/opt/a \"b\"/ed", "-x", "+12", "/src/My Tests.cpp"}},
        {"/opt/my\\ ed '' x", "", at, {"/opt/my ed", "", "x", "+12", "/src/My Tests.cpp"}},
        {"'unclosed ed", "", at, {"unclosed ed", "+12", "/src/My Tests.cpp"}},
        {"vi", "", {QStringLiteral("/src/a.cpp"), 0}, {"vi", "/src/a.cpp"}},
        {"", "", at, {}},
        {"", " ", at, {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(EditorCommand(QString::fromLatin1(row.Visual), QString::fromLatin1(row.Editor), row.Location),
                  row.Command)
            << "VISUAL=\"" << row.Visual << "\" EDITOR=\"" << row.Editor << "\"";
    }
}

// Stands for the desktop's handler of files.
class TFileHandler : public QObject {
    Q_OBJECT
public:
    // Every address handed to the handler, in order, so that a call too many shows as well.
    QList<QUrl> Opened;
public slots:
    // Has to be a slot: QDesktopServices calls it by its name.
    void Open(const QUrl& anUrl) { Opened << anUrl; }
};

TEST(SourceOpenerTest, WithoutAnEditorTheDesktopOpensTheFileAndAMissingFileIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("Unit.cpp");
    ASSERT_EQ(SaveReportFile(file, QStringLiteral("int x;\n")), QString());
    // Keeps an editor named in the environment of whoever runs the tests from being started.
    const TScopedVariable visual("VISUAL", nullptr);
    const TScopedVariable editor("EDITOR", nullptr);
    TFileHandler handler;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &handler, "Open");
    const QString opened = OpenSource({file, 3});
    const QString missing = OpenSource({folder.filePath("Gone.cpp"), 3});
    // Taken back before the checks, as the handler is a local object and must not be called after
    // this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    EXPECT_EQ(opened, QString());
    // One address for two calls: the missing file is noticed before the desktop is asked.
    EXPECT_EQ(handler.Opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(missing, QStringLiteral("The source file \"%1\" is not there").arg(folder.filePath("Gone.cpp")));
}

TEST(SourceOpenerTest, AnEditorThatCannotStartIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file exists, so the problem reported can only be the editor's.
    const QString file = folder.filePath("Unit.cpp");
    ASSERT_EQ(SaveReportFile(file, QStringLiteral("int x;\n")), QString());
    const TScopedVariable visual("VISUAL", "/no/such/editor --flag");
    const QString problem = OpenSource({file, 3});
    // Only the program is named, without its "--flag".
    EXPECT_EQ(problem, QStringLiteral("Cannot start the editor \"/no/such/editor\""));
}

} // namespace

#include "SourceOpenerTest.moc"
