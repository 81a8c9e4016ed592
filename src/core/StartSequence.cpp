#include "core/StartSequence.h"

#include "core/Settings.h"
#include "core/Translation.h"
#include "engine/FolderPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kyo::app {

QString programFolderOf(const QString& executablePath)
{
    const QString beside = engine::FolderPath::withSlash(QFileInfo(executablePath).absolutePath());
    // Run from the build tree, the executables stand in the program folder;
    // installed, they stand in <prefix>/bin and the data in <prefix>/share/kyo.
    if (QFileInfo::exists(beside + QStringLiteral("KyoDic.dbf")))
        return beside;
    const QString installed = QDir::cleanPath(beside + QStringLiteral("../share/kyo")) + QLatin1Char('/');
    if (QFileInfo::exists(installed + QStringLiteral("KyoDic.dbf")))
        return installed;
    return beside;
}

void processStart(AppState& state, const QString& programFolder, const QString& configHome)
{
    state.programFolder = engine::FolderPath::withSlash(programFolder);
    state.settingsFile = settings::locateSettingsFile(state.programFolder, configHome);
    // The seed may name the language, and the language must be in effect
    // before the first window translates its texts.
    settings::applyFirstRunSeed(state.programFolder, state.settingsFile);
    state.languageCode = settings::readLanguage(state.settingsFile);
    translation::selectLanguage(state.programFolder, state.languageCode);
}

void selectSettingsLanguage(const QString& programFolder)
{
    translation::selectLanguage(programFolder, settings::readLanguage(settings::locateSettingsFile(programFolder)));
}

QString selectPrinter(const PrinterList& printers, const QString& wanted)
{
    QString selected;
    for (const QString& name : printers.names)
        if (name == wanted)
            selected = name;
    return selected.isEmpty() ? printers.defaultName : selected;
}

void runStartSequence(AppState& state, const PrinterList& printers, const QDate& today)
{
    if (state.startSequenceDone) {
        finishStartSequence(state);
        return;
    }
    state.today = today;
    state.loggedInUser = 0;
    state.passwordSalt = static_cast<int>(QRandomGenerator::global()->bounded(1000));

    if (state.settingsFile.isEmpty())
        state.settingsFile = settings::locateSettingsFile(state.programFolder);
    settings::applyFirstRunSeed(state.programFolder, state.settingsFile);

    ReadSettings(state);
    // Emptied at once: after a crash the next start opens no project; a
    // normal end writes the open project's name again.
    settings::writeValue(state.settingsFile, QStringLiteral("sProj"), QString());
    if (state.languageCode != translation::currentLanguage())
        translation::selectLanguage(state.programFolder, state.languageCode);

    state.printerName = selectPrinter(printers, state.printerName);
    state.userLevel = state.projectName.isEmpty() ? kLevelNoProject : kLevelReopenProject;
    state.startSequenceDone = true;
    finishStartSequence(state);
}

void finishStartSequence(AppState& state) { state.dateFormats = SetupDateFormats(state.dateFormats.shortFormat); }

bool programEnd(AppState& state, const std::function<void()>& closeProject, QString* errorMessage)
{
    const bool written = WriteSettings(state, errorMessage);
    if (closeProject)
        closeProject();
    return written;
}

QString helpFolder(const QString& programFolder, const QString& languageCode)
{
    return translation::localeFolder(programFolder) + translation::normalizeLanguageCode(languageCode)
        + QStringLiteral("/help/");
}

QString helpPage(const QString& programFolder, const QString& languageCode, int helpContext)
{
    const QString name = QStringLiteral("h%1.htm").arg(helpContext);
    const QString page = helpFolder(programFolder, languageCode) + name;
    if (QFileInfo::exists(page))
        return page;
    const QString english = helpFolder(programFolder, QStringLiteral("EN")) + name;
    return QFileInfo::exists(english) ? english : page;
}

} // namespace kyo::app
