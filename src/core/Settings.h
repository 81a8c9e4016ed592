#pragma once

#include "core/AppState.h"

#include <QString>
#include <QStringList>

namespace kyo::app {

// The program's settings file Kyo.ini: section Kyo (below), the language
// list Lang and the project list Prjs. Every function reads or writes the
// file afresh, so two copies of KYO sharing a program folder keep each
// other's changes to the other sections.
namespace settings {

inline constexpr const char* kFileName = "Kyo.ini";
inline constexpr const char* kSeedFileName = "kyo3.ini";
inline constexpr const char* kSection = "Kyo";
inline constexpr const char* kLanguageSection = "Lang";
inline constexpr const char* kProjectSection = "Prjs";
inline constexpr int kCompanyNameLength = 70;

// The keys of section Kyo.
struct Values {
    QString language = QStringLiteral("EN"); // sLang
    QString printer;                         // sPrin
    QString user;                            // sUser
    QString project;                         // sProj
    QString dateFormat;                      // sYmdf
    QString companyName;                     // sComp (read only; at most 70 characters, trimmed)
};

// Where Kyo.ini lives: the program folder when the file there (or, without
// one, the folder) is writable; otherwise $XDG_CONFIG_HOME/kyo/ (default
// ~/.config/kyo/), created on demand. configHome overrides XDG_CONFIG_HOME
// (tests).
QString locateSettingsFile(const QString& programFolder, const QString& configHome = {});

// The first-run seed: when the program folder holds kyo3.ini, copy it to
// settingsFile unless that exists already, then delete kyo3.ini in any case.
// Returns false when the copy was needed and failed (the start goes on with
// defaults).
bool applyFirstRunSeed(const QString& programFolder, const QString& settingsFile);

// A missing or unreadable file reads as all defaults.
Values readValues(const QString& settingsFile);
// Only sLang, at process start.
QString readLanguage(const QString& settingsFile);
// The lines of section Lang ("EN=English"), in file order.
QStringList readLanguageLines(const QString& settingsFile);

// Writes sLang, sPrin, sUser, sProj and sYmdf, in this order; keys already in
// the file keep their place. Returns false (with errorMessage set) when the
// file cannot be written; nothing else is lost then.
bool writeValues(const QString& settingsFile, const Values& values, QString* errorMessage = nullptr);
// Writes one key of section Kyo.
bool writeValue(const QString& settingsFile, const QString& key, const QString& value,
    QString* errorMessage = nullptr);
// Writes several keys of section Kyo in one replacement of the file, so the
// file holds all of them or none.
bool writeKeys(const QString& settingsFile, const QList<QPair<QString, QString>>& keys, QString* errorMessage = nullptr);

} // namespace settings

// ReadSettings: fills the state's language, printer, user, project name, date
// format (derived), company name and language list from the settings file
// named in state.settingsFile.
void ReadSettings(AppState& state);
// WriteSettings: sLang, sPrin, sUser, sProj (the current project name) and
// sYmdf (the short date format in effect), in this order.
bool WriteSettings(const AppState& state, QString* errorMessage = nullptr);

} // namespace kyo::app
