#pragma once

#include "core/DateFormats.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kyo::app {

// User levels with a meaning of their own.
inline constexpr int kLevelReopenProject = -2; // at start: the project named in sProj is to be opened
inline constexpr int kLevelNoProject = 5;      // at start when no project is to be reopened
inline constexpr int kLevelAlreadyLoggedIn = 9; // a level of 10 or more: level - 9, login skipped at the next opening

// The state of the running program, held once for the whole process and read
// by every subsystem.
struct AppState {
    QString programFolder;   // ends with '/'
    QString settingsFile;    // the Kyo.ini in use (program folder, or the user's config folder)
    QString projectName;     // empty when no project is open
    QString projectFolder;   // ends with '/'
    QString userName;        // the last user who logged in (sUser)
    int userLevel = kLevelNoProject;
    int loggedInUser = 0;    // 1 to 5; 0 when nobody is logged in
    int passwordSalt = 0;    // 0 to 999, drawn at start
    QString languageCode = QStringLiteral("EN");
    QString printerName;
    DateFormats dateFormats = deriveDateFormats(QStringLiteral("dd/MM/yy"));
    QDate today;             // the date of the start; not advanced while the program runs
    QString screenTag;       // the screen that is busy, e.g. "QVou"
    QString companyName;     // at most 70 characters, trimmed
    QStringList languageLines; // the lines of section Lang, e.g. "EN=English"
    bool startSequenceDone = false;
};

} // namespace kyo::app
