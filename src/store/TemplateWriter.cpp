#include "store/TemplateWriter.h"

#include "core/IniFile.h"
#include "engine/CodePage.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/RecordScan.h"
#include "store/FieldDictionary.h"
#include "store/ProjectFiles.h"
#include "store/ProjectState.h"
#include "store/TableLayouts.h"

#include <QDir>

namespace kyo::store
{

namespace
{
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

IniEntries headerTemplateEntries()
{
    IniEntries e;
    auto add = [&](const char* key, const QString& value) { e.emplace_back(QString::fromLatin1(key), value); };
    add("h_Clos", QStringLiteral("0"));
    add("h_Proj", {});
    // series 0 matches itself; the others start as "system accounts only,
    // expenses by expense accounts", the editor's fallback as well
    add("h_Cod0", quoted(QStringLiteral("ITE")));
    for (const char* key : { "h_Cod1", "h_Cod2", "h_Cod3", "h_Cod4" })
        add(key, quoted(QStringLiteral("SSE")));
    for (const char* key : { "h_Pas1", "h_Pas2", "h_Pas3", "h_Pas4", "h_Pas5" })
        add(key, {});
    add("h_Conf", QStringLiteral("TNLXma"));
    add("h_Cur", {});
    add("h_Date", QStringLiteral("0"));
    add("h_DBud", QStringLiteral("0"));
    add("h_Fosc", {});
    add("h_Peri", QStringLiteral("1"));
    add("h_Niew", QStringLiteral("3"));
    return e;
}

void writeHeaderFile(const QString& path, const IniEntries& entries)
{
    app::IniFile ini;
    ini.rewriteSection(QString::fromLatin1(kHeaderSection), entries);
    QString error;
    if (!ini.save(path, &engine::CodePage::windows1252(), &error))
        throw engine::EngineError(QStringLiteral(N_("cannot write the project header: ")) + error, path);
}

void appendSystemAccounts(const QString& accountsPath)
{
    auto file = engine::DbfFile::open(accountsPath, engine::OpenMode::Exclusive);
    engine::RecordAppender out(*file);
    for (int series = 0; series < kSeriesCount; ++series) {
        using namespace AccountField;
        out.add()
            .set(ACCSER, engine::Value(QString::number(series)))
            .set(ACCTYP, engine::Value(QStringLiteral("S")))
            .set(ACCCOD, engine::Value(QString::fromLatin1(kNoAccount)))
            .set(ACCLEV, engine::Value(0))
            .set(ACCDES, engine::Value(QStringLiteral("Non Applicable")))
            .set(ACCPER, engine::Value(0.0))
            .set(ACCBAL, engine::Value(0.0))
            .set(ACCHSB, engine::Value(false));
    }
    out.flush();
}

void writeProgramTemplates(const QString& programFolder)
{
    const QString folder = engine::FolderPath::withSlash(programFolder);
    if (!QDir().mkpath(folder))
        throw engine::EngineError(QStringLiteral(N_("cannot create the program folder")), folder);
    for (const TableTemplate& t : tableTemplates()) {
        const QString path = folder + t.fileName;
        engine::DbfFile::create(path, *t.fields);
        if (t.fileName == QLatin1String("KyoAcc.dbf"))
            appendSystemAccounts(path);
    }
    writeFieldDictionary(folder + QString::fromLatin1(kDictionaryFile));
    writeHeaderFile(folder + QString::fromLatin1(kHeaderFile), headerTemplateEntries());
}

} // namespace kyo::store
