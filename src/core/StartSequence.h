#pragma once

#include "core/AppState.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace kyo::app {

// The program folder of the executable at path, with a trailing '/': its
// own folder when that holds the program's data (the build tree), else
// <prefix>/share/kyo/ beside an installed <prefix>/bin/ when that does.
QString programFolderOf(const QString& executablePath);

// Process start, before any window exists: locates Kyo.ini, applies the
// first-run seed (so a seeded language is in effect at once), reads sLang and
// selects that language. Fills programFolder, settingsFile and languageCode.
// The QCoreApplication must exist already.
void processStart(AppState& state, const QString& programFolder, const QString& configHome = {});

// For the window-less programs: selects the language the settings name.
// The QCoreApplication must exist already.
void selectSettingsLanguage(const QString& programFolder);

// The printers of the machine, as the start sequence needs them.
struct PrinterList {
    QStringList names;
    QString defaultName;
};

// The printer to use: the last of the installed printers whose name equals
// wanted exactly; the system default when none does.
QString selectPrinter(const PrinterList& printers, const QString& wanted);

// The start sequence on the first showing of the main window (called again,
// it runs only finishStartSequence): fixes today, clears the logged-in user,
// draws the first password salt, applies the first-run seed, reads the
// settings and the language list, empties sProj in the file (a crash then
// reopens nothing), selects the printer, sets the user level (-2 when a
// project is to be reopened, else 5) and marks the sequence done.
// The help file is set by the window, which owns the help windows.
void runStartSequence(AppState& state, const PrinterList& printers, const QDate& today = QDate::currentDate());

// Run on every showing of the main window: derives the date formats again.
void finishStartSequence(AppState& state);

// Program end: WriteSettings, then closeProject (the store's CloseProject,
// which does nothing when no project is open). Returns false when the
// settings could not be written (the project is closed all the same).
bool programEnd(AppState& state, const std::function<void()>& closeProject, QString* errorMessage = nullptr);

// The folder of the help pages of a language: "<program folder>locale/<CODE>/help/".
QString helpFolder(const QString& programFolder, const QString& languageCode);
// The page of a help context, e.g. ".../h101.htm". Falls back to the English
// page when the language has none; the path is returned even when no page exists.
QString helpPage(const QString& programFolder, const QString& languageCode, int helpContext);

} // namespace kyo::app
