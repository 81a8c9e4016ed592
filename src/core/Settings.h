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
// In a program folder, this file says it is a portable copy (the build tree):
// its settings live beside the executables.
inline constexpr const char* kPortableMarker = "Kyo.portable";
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

// Whether the program folder is a portable copy (it holds the marker).
bool isPortable(const QString& programFolder);

// Where Kyo.ini lives: $XDG_CONFIG_HOME/kyo/ (default ~/.config/kyo/),
// created on demand, so an installed program never writes its program
// folder; a Kyo.ini shipped in the program folder is where the user's own
// copy starts from. A portable program folder whose file (or, without one,
// the folder) is writable keeps its own. configHome overrides
// XDG_CONFIG_HOME (tests).
QString locateSettingsFile(const QString& programFolder, const QString& configHome = {});

// The first-run seed: when the program folder holds kyo3.ini, copy it to
// settingsFile unless that exists already. A portable copy then deletes its
// seed in any case (the build puts it back); an installed program only
// reads it. Returns false when the copy was needed and failed (the start
// goes on with defaults).
bool applyFirstRunSeed(const QString& programFolder, const QString& settingsFile);

// A missing or unreadable file reads as all defaults.
Values readValues(const QString& settingsFile);
// Only sLang, at process start.
QString readLanguage(const QString& settingsFile);
// The lines of section Lang ("EN=English"), in file order.
QStringList readLanguageLines(const QString& settingsFile);
// The languages the preferences offer: one line "CODE=Name" for every
// language whose catalog the program folder holds, named as section Lang
// names it or else by the language's own name, in the order of section Lang
// and then of the codes; section Lang as it stands
// when the program folder holds no catalog at all.
QStringList offeredLanguageLines(const QString& programFolder, const QString& settingsFile);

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
// format (derived) and company name from the settings file named in
// state.settingsFile, and the language list from the installed catalogs.
void ReadSettings(AppState& state);
// WriteSettings: sLang, sPrin, sUser, sProj (the current project name) and
// sYmdf (the short date format in effect), in this order.
bool WriteSettings(const AppState& state, QString* errorMessage = nullptr);

} // namespace kyo::app
