#include "core/Settings.h"

#include "core/IniFile.h"
#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/FolderPath.h"

#include <QDir>
#include <QFileInfo>

namespace kyo::app {

namespace settings {

namespace {

const QString kKeyLanguage = QStringLiteral("sLang");
const QString kKeyPrinter = QStringLiteral("sPrin");
const QString kKeyUser = QStringLiteral("sUser");
const QString kKeyProject = QStringLiteral("sProj");
const QString kKeyDateFormat = QStringLiteral("sYmdf");
const QString kKeyCompany = QStringLiteral("sComp");

QString section() { return QString::fromLatin1(kSection); }

bool isWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString configFolder(const QString& configHome)
{
    QString base = configHome;
    if (base.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.config");
    }
    return engine::Folder(base).folder(QStringLiteral("kyo")).path();
}

bool loadForWriting(IniFile& ini, const QString& settingsFile, QString* errorMessage)
{
    if (ini.load(settingsFile))
        return true;
    // Writing over a file we could not read would lose its other sections.
    if (errorMessage)
        *errorMessage = QStringLiteral("cannot read ") + settingsFile;
    return false;
}

} // namespace

bool isPortable(const QString& programFolder)
{
    return QFileInfo::exists(engine::Folder(programFolder).file(kPortableMarker));
}

QString locateSettingsFile(const QString& programFolder, const QString& configHome)
{
    const QString folder = engine::Folder(programFolder).path();
    const QString beside = engine::Folder(programFolder).file(kFileName);
    const QFileInfo besideInfo(beside);
    // Replacing the file takes a new file beside it, so the folder must be writable too.
    if (isPortable(folder) && isWritableFolder(folder) && (!besideInfo.exists() || besideInfo.isWritable()))
        return beside;

    const QString userFolder = configFolder(configHome);
    QDir().mkpath(userFolder);
    const QString own = engine::Folder(userFolder).file(kFileName);
    // A settings file shipped read-only in the program folder is where the
    // user's own copy starts from.
    if (!QFileInfo::exists(own) && besideInfo.isFile() && besideInfo.isReadable()) {
        try {
            engine::AtomicFile::copy(beside, own);
        } catch (const engine::EngineError&) {
            // the user's copy then starts empty
        }
    }
    return own;
}

bool applyFirstRunSeed(const QString& programFolder, const QString& settingsFile)
{
    const QString seed = engine::Folder(programFolder).file(kSeedFileName);
    if (!QFileInfo::exists(seed))
        return true;
    if (!QFileInfo::exists(engine::FolderPath::resolve(settingsFile))) {
        try {
            engine::AtomicFile::copy(seed, settingsFile);
        } catch (const engine::EngineError&) {
            // The seed stays for the next start rather than being lost.
            return false;
        }
    }
    // an installed program folder is never written: its seed stays, read
    // only while the user has no settings yet
    if (isPortable(programFolder))
        QFile::remove(seed);
    return true;
}

Values readValues(const QString& settingsFile)
{
    IniFile ini;
    ini.load(engine::FolderPath::resolve(settingsFile));
    Values values;
    const QString s = section();
    values.language = translation::normalizeLanguageCode(ini.value(s, kKeyLanguage, QStringLiteral("EN")));
    values.printer = ini.value(s, kKeyPrinter, {});
    values.user = ini.value(s, kKeyUser, {});
    values.project = ini.value(s, kKeyProject, {});
    values.dateFormat = ini.value(s, kKeyDateFormat, {});
    values.companyName = ini.value(s, kKeyCompany, {}).trimmed().left(kCompanyNameLength).trimmed();
    return values;
}

QString readLanguage(const QString& settingsFile) { return readValues(settingsFile).language; }

QStringList readLanguageLines(const QString& settingsFile)
{
    IniFile ini;
    ini.load(engine::FolderPath::resolve(settingsFile));
    return ini.sectionLines(QString::fromLatin1(kLanguageSection));
}

QStringList offeredLanguageLines(const QString& programFolder, const QString& settingsFile)
{
    const QStringList named = readLanguageLines(settingsFile);
    const QStringList installed = translation::installedLanguages(programFolder);
    if (installed.isEmpty())
        return named;
    // in the order section Lang lists them, then the others in code order
    QStringList codes;
    for (const QString& line : named)
        if (installed.contains(line.left(2).toUpper()) && !codes.contains(line.left(2).toUpper()))
            codes << line.left(2).toUpper();
    for (const QString& code : installed)
        if (!codes.contains(code))
            codes << code;
    QStringList lines;
    for (const QString& code : codes) {
        QString name;
        for (const QString& line : named)
            if (line.left(2).toUpper() == code && line.indexOf(QLatin1Char('=')) == 2)
                name = line.mid(3).trimmed();
        lines << code + QLatin1Char('=') + (name.isEmpty() ? translation::languageName(code) : name);
    }
    return lines;
}

bool writeValues(const QString& settingsFile, const Values& values, QString* errorMessage)
{
    const QString path = engine::FolderPath::resolve(settingsFile);
    IniFile ini;
    if (!loadForWriting(ini, path, errorMessage))
        return false;
    const QString s = section();
    ini.setValue(s, kKeyLanguage, values.language);
    ini.setValue(s, kKeyPrinter, values.printer);
    ini.setValue(s, kKeyUser, values.user);
    ini.setValue(s, kKeyProject, values.project);
    ini.setValue(s, kKeyDateFormat, values.dateFormat);
    return ini.save(path, nullptr, errorMessage);
}

bool writeValue(const QString& settingsFile, const QString& key, const QString& value, QString* errorMessage)
{
    const QString path = engine::FolderPath::resolve(settingsFile);
    IniFile ini;
    if (!loadForWriting(ini, path, errorMessage))
        return false;
    if (!ini.setValue(section(), key, value)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("not a settings key: ") + key;
        return false;
    }
    return ini.save(path, nullptr, errorMessage);
}

bool writeKeys(const QString& settingsFile, const QList<QPair<QString, QString>>& keys, QString* errorMessage)
{
    const QString path = engine::FolderPath::resolve(settingsFile);
    IniFile ini;
    if (!loadForWriting(ini, path, errorMessage))
        return false;
    for (const auto& [key, value] : keys)
        if (!ini.setValue(section(), key, value)) {
            if (errorMessage)
                *errorMessage = QStringLiteral("not a settings key: ") + key;
            return false;
        }
    return ini.save(path, nullptr, errorMessage);
}

} // namespace settings

void ReadSettings(AppState& state)
{
    const settings::Values values = settings::readValues(state.settingsFile);
    state.languageCode = values.language;
    state.printerName = values.printer;
    state.userName = values.user;
    state.projectName = values.project;
    state.dateFormats = SetupDateFormats(values.dateFormat);
    state.companyName = values.companyName;
    state.languageLines = settings::offeredLanguageLines(state.programFolder, state.settingsFile);
}

bool WriteSettings(const AppState& state, QString* errorMessage)
{
    settings::Values values;
    values.language = state.languageCode;
    values.printer = state.printerName;
    values.user = state.userName;
    values.project = state.projectName;
    values.dateFormat = state.dateFormats.shortFormat;
    return settings::writeValues(state.settingsFile, values, errorMessage);
}

} // namespace kyo::app
