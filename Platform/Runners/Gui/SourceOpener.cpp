/*
 * Turns a file and line into a started editor. OpenSource checks the file, has EditorCommand build
 * the command line from the two environment values, and falls back to the desktop's handler when
 * that comes out empty. SplitShellWords is needed because the program is started directly, with no
 * shell to split its arguments.
 */
#include "Platform/Runners/Gui/SourceOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// A shell's word splitting without its expansions: blanks separate words; single quotes keep
// everything; double quotes keep everything but a backslash before $ ` " \; a backslash
// outside quotes keeps the next character. An unclosed quote ends with the text.
QStringList SplitShellWords(const QString& aText)
{
    QStringList words;
    QString word;
    // This flag, not the length of word, tells whether a word has begun, so a pair of quotes with
    // nothing inside gives an empty word.
    bool inWord = false;
    for (qsizetype index = 0; index < aText.size(); ++index) {
        const QChar character = aText.at(index);
        if (character == '\'') {
            inWord = true;
            while (++index < aText.size() && aText.at(index) != '\'')
                word += aText.at(index);
        } else if (character == '"') {
            inWord = true;
            while (++index < aText.size() && aText.at(index) != '"') {
                // Steps over the backslash so that the line below adds the character it protects;
                // before other characters the backslash itself is kept.
                if (aText.at(index) == '\\' && index + 1 < aText.size() &&
                    QStringLiteral("$`\"\\").contains(aText.at(index + 1)))
                    ++index;
                word += aText.at(index);
            }
        } else if (character == '\\') {
            inWord = true;
            if (++index < aText.size())
                word += aText.at(index);
        } else if (character.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            word += character;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace

QStringList EditorCommand(const QString& aVisual, const QString& anEditor, const TSourceLocation& aLocation)
{
    QStringList command = SplitShellWords(aVisual);
    // A VISUAL of blanks alone gives no words, so it counts as unset.
    if (command.isEmpty())
        command = SplitShellWords(anEditor);
    if (command.isEmpty())
        return {};
    if (aLocation.Line > 0)
        command << QStringLiteral("+%1").arg(aLocation.Line);
    command << aLocation.File;
    return command;
}

QString OpenSource(const TSourceLocation& aLocation)
{
    if (!QFileInfo(aLocation.File).isFile())
        return QStringLiteral("The source file \"%1\" is not there").arg(aLocation.File);
    const QStringList command =
        EditorCommand(qEnvironmentVariable("VISUAL"), qEnvironmentVariable("EDITOR"), aLocation);
    if (!command.isEmpty()) {
        // Success means only that the program started; its exit is not awaited.
        if (!QProcess::startDetached(command.first(), command.mid(1)))
            return QStringLiteral("Cannot start the editor \"%1\"").arg(command.first());
        return {};
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(aLocation.File)))
        return QStringLiteral("No program opens \"%1\"; set VISUAL or EDITOR to your editor").arg(aLocation.File);
    return {};
}
