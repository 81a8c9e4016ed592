#include "core/Translation.h"

#include "core/NumberFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <map>
#include <memory>

// glibc's counter of loaded catalogs: bumping it makes gettext drop the
// translations it has cached, so a new LANGUAGE takes effect at once.
extern "C" int _nl_msg_cat_cntr;

namespace kyo {

namespace {

struct TranslationState {
    QString language = QStringLiteral("EN");
    std::map<int, std::function<void(const QString&)>> listeners;
    int nextListener = 1;
    std::unique_ptr<QTranslator> qtTranslator;
};

TranslationState& state()
{
    static TranslationState instance;
    return instance;
}

QString translated(const char* domain, const char* text)
{
    if (!text || !*text)
        return {};
    return QString::fromUtf8(dgettext(domain, text));
}

QString translated(const char* domain, const QString& text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const char* result = dgettext(domain, utf8.constData());
    // gettext hands back its argument when the catalog has no entry.
    if (result == utf8.constData())
        return text;
    return QString::fromUtf8(result);
}

// Under the plain C (or POSIX) locale gettext ignores LANGUAGE; C.UTF-8
// keeps the C conventions for everything but lets the catalogs speak.
void makeMessagesLocaleReal()
{
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    if (current && std::strcmp(current, "C") != 0 && std::strcmp(current, "POSIX") != 0)
        return;
    if (!std::setlocale(LC_MESSAGES, "C.UTF-8"))
        std::setlocale(LC_MESSAGES, "en_US.UTF-8");
}

void bindDomain(const char* domain, const QString& folder)
{
    bindtextdomain(domain, QFile::encodeName(folder).constData());
    bind_textdomain_codeset(domain, "UTF-8");
}

// Qt's own dialogs (file, print) speak the chosen language through the
// translations Qt ships, where the system has them.
void installQtTranslations(const QString& code)
{
    auto& s = state();
    if (!QCoreApplication::instance())
        return;
    if (s.qtTranslator) {
        QCoreApplication::removeTranslator(s.qtTranslator.get());
        s.qtTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString lower = code.toLower();
    if (translator->load(QStringLiteral("qt_") + lower, folder)
        || translator->load(QStringLiteral("qtbase_") + lower, folder)) {
        QCoreApplication::installTranslator(translator.get());
        s.qtTranslator = std::move(translator);
    }
}

} // namespace

QString tr(const char* text) { return translated(translation::kDomain, text); }
QString tr(const QString& text) { return translated(translation::kDomain, text); }
QString trHelper(const char* text) { return translated(translation::kHelperDomain, text); }
QString trHelper(const QString& text) { return translated(translation::kHelperDomain, text); }

namespace translation {

QString normalizeLanguageCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.size() < 2)
        return QStringLiteral("EN");
    const QChar a = trimmed.at(0);
    const QChar b = trimmed.at(1);
    const auto isAsciiLetter = [](QChar c) { return c.isLetter() && c.unicode() < 0x80; };
    if (!isAsciiLetter(a) || !isAsciiLetter(b))
        return QStringLiteral("EN");
    return trimmed.left(2).toUpper();
}

QStringList installedLanguages(const QString& programFolder)
{
    QStringList codes;
    const QDir locale(localeFolder(programFolder));
    for (const QString& name : locale.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString code = normalizeLanguageCode(name);
        if (name.size() == 2 && code == name.toUpper()
            && QFileInfo::exists(locale.filePath(name + QStringLiteral("/LC_MESSAGES/") + QLatin1String(kDomain) + QStringLiteral(".mo")))
            && !codes.contains(code))
            codes << code;
    }
    return codes;
}

QString languageName(const QString& code)
{
    const QLocale locale(code.toLower());
    if (locale.language() == QLocale::C)
        return code;
    // a language, not one country's variety of it ("American English")
    QString name = locale.language() == QLocale::English ? QStringLiteral("English") : locale.nativeLanguageName();
    if (name.isEmpty())
        return code;
    name[0] = name.at(0).toUpper();
    return name;
}

QString localeFolder(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("locale/");
}

bool selectLanguage(const QString& programFolder, const QString& code)
{
    auto& s = state();
    const QString language = normalizeLanguageCode(code);
    const QString folder = localeFolder(programFolder);

    makeMessagesLocaleReal();
    qputenv("LANGUAGE", language.toLatin1());
    bindDomain(kDomain, folder);
    bindDomain(kHelperDomain, folder);
    textdomain(kDomain);
    ++_nl_msg_cat_cntr;

    s.language = language;
    installQtTranslations(language);
    platform::setNumberSeparators(platform::NumberSeparators::forLanguage(language));

    // Copy first: a listener may add or remove listeners.
    const auto listeners = s.listeners;
    for (const auto& [id, listener] : listeners)
        if (listener)
            listener(language);

    return QFile::exists(folder + language + QStringLiteral("/LC_MESSAGES/") + QLatin1String(kDomain)
        + QStringLiteral(".mo"));
}

QString currentLanguage() { return state().language; }

int addLanguageListener(std::function<void(const QString& code)> listener)
{
    auto& s = state();
    const int id = s.nextListener++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void removeLanguageListener(int id) { state().listeners.erase(id); }

} // namespace translation

} // namespace kyo
