#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Marks a text for the catalog of the program's own texts without
// translating it where it stands (tables of captions, hints, messages kept
// as data). Translate it with kyo::tr when it is shown.
#define N_(text) text
// The same for the catalog of the dialog and grid helpers (button captions).
#define NH_(text) text

namespace kyo {

// The one translation function for every text KYO shows, in the text
// domain "default". Messages are joined from translated pieces, each piece a
// catalog entry of its own: kyo::tr("Project") + kyo::tr(" exists already").
//
// Inside a QObject subclass write kyo::tr: a plain tr there is QObject::tr,
// which knows nothing of KYO's catalogs.
QString tr(const char* text);
QString tr(const QString& text);

// The texts of KYO's own dialog and grid helpers (Yes, No, Cancel, OK, ...),
// in their own text domain.
QString trHelper(const char* text);
QString trHelper(const QString& text);

namespace translation {

inline constexpr const char* kDomain = "default";
inline constexpr const char* kHelperDomain = "kyohelpers";

// The two-letter upper-case code KYO uses for a language: "de", "De" and
// "DE=Deutsch" give "DE"; anything that does not start with two letters
// gives "EN".
QString normalizeLanguageCode(const QString& code);

// The catalog tree of a program folder ("<folder>locale/").
QString localeFolder(const QString& programFolder);

// Selects the language of every later tr()/trHelper() call: binds both text
// domains to the program folder's catalogs, sets LANGUAGE, makes sure
// LC_MESSAGES is a real locale (under the plain C locale gettext ignores
// LANGUAGE), installs Qt's own translations for the file and print dialogs
// when a QCoreApplication exists, and notifies the language listeners.
// Call it after the QCoreApplication is made (its constructor resets the
// locale). Returns false when the program folder holds no catalog for the
// code; the texts then stay untranslated, which is not an error.
bool selectLanguage(const QString& programFolder, const QString& code);

// The codes of the languages whose catalog of KYO's own texts the program
// folder holds (locale/<CODE>/LC_MESSAGES/default.mo), in code order.
QStringList installedLanguages(const QString& programFolder);

// A language's own name for itself ("Deutsch" for DE, "English" for EN);
// the code when the system knows no name.
QString languageName(const QString& code);

// The code last selected ("EN" before any selection).
QString currentLanguage();

// Listeners run after every selectLanguage, with the new code; windows
// retranslate their texts there. Returns an id for removeLanguageListener.
int addLanguageListener(std::function<void(const QString& code)> listener);
void removeLanguageListener(int id);

} // namespace translation

} // namespace kyo
