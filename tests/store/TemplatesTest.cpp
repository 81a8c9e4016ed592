#include "ProjectFixture.h"

#include "core/IniFile.h"
#include "engine/CodePage.h"
#include "store/FieldDictionary.h"
#include "store/FieldFormats.h"
#include "store/ProjectFiles.h"
#include "store/TableLayouts.h"
#include "store/TemplateWriter.h"

#include <QFileInfo>
#include <QSet>

using namespace kyo;
using namespace kyo::store;

namespace
{
const QString kProgram = QStringLiteral(KYO_PROGRAM_DIR);

QStringList names(const engine::FieldList& fields)
{
    QStringList out;
    for (const engine::FieldDef& f : fields)
        out << f.name;
    return out;
}
} // namespace

TEST(Templates, TheProgramFolderHoldsATemplateOfEveryTableInItsLayout)
{
    const QStringList expected = { QStringLiteral("KyoVou.dbf"), QStringLiteral("KyoAcc.dbf"),
        QStringLiteral("KyoCur.dbf"), QStringLiteral("KyoVpr.dbf"), QStringLiteral("KyoPyr.dbf"),
        QStringLiteral("KyoVob.dbf"), QStringLiteral("KyoPre.dbf"), QStringLiteral("KyoImp.dbf"),
        QStringLiteral("KyoV1u.dbf"), QStringLiteral("KyoSum.dbf"), QStringLiteral("KyoTab.dbf") };
    QStringList written;
    for (const TableTemplate& t : tableTemplates())
        written << t.fileName;
    EXPECT_EQ(written, expected);

    for (const TableTemplate& t : tableTemplates()) {
        SCOPED_TRACE(t.fileName.toStdString());
        auto file = engine::DbfFile::open(kProgram + t.fileName);
        EXPECT_EQ(file->version(), 0x03);
        EXPECT_EQ(file->codePage().number(), 1252);
        ASSERT_EQ(file->fields().size(), t.fields->size());
        for (size_t i = 0; i < t.fields->size(); ++i)
            EXPECT_EQ(file->fields()[i], (*t.fields)[i]) << file->fields()[i].name.toStdString();
        // only the accounts template has records: the five system accounts
        EXPECT_EQ(file->recordCount(), t.fileName == QLatin1String("KyoAcc.dbf") ? 5u : 0u);
    }
    EXPECT_TRUE(QFileInfo::exists(kProgram + QStringLiteral("KyoDic.dbf")));
    EXPECT_TRUE(QFileInfo::exists(kProgram + QStringLiteral("KyoMem.ini")));
}

TEST(Templates, TheAccountsTemplateHoldsASystemAccountPerSeries)
{
    const auto rows = test::readTable(kProgram + QStringLiteral("KyoAcc.dbf"));
    ASSERT_EQ(rows.size(), 5u);
    for (int s = 0; s < 5; ++s) {
        const test::Row& r = rows[static_cast<size_t>(s)];
        using namespace AccountField;
        EXPECT_EQ(r[ACCSER].toString(), QString::number(s));
        EXPECT_EQ(r[ACCTYP].toString(), QStringLiteral("S"));
        EXPECT_EQ(r[ACCCOD].toString(), QStringLiteral("000000"));
        EXPECT_TRUE(r[ACCSUB].toString().isEmpty());
        EXPECT_EQ(r[ACCLEV].toInt(), 0);
        EXPECT_FALSE(r[ACCDES].toString().isEmpty());
        // the currency comes with the project's reference currency
        EXPECT_TRUE(r[ACCCUR].toString().isEmpty());
        EXPECT_TRUE(r[ACCBUD].isNull());
        EXPECT_FALSE(r[ACCHSB].toBool());
    }
}

TEST(Templates, TheHeaderTemplateAsksForTheProjectsParameters)
{
    app::IniFile ini;
    ASSERT_TRUE(ini.load(kProgram + QStringLiteral("KyoMem.ini"), &engine::CodePage::windows1252()));
    EXPECT_EQ(ini.keys(QStringLiteral("Project")),
        QStringList({ QStringLiteral("h_Clos"), QStringLiteral("h_Proj"), QStringLiteral("h_Cod0"),
            QStringLiteral("h_Cod1"), QStringLiteral("h_Cod2"), QStringLiteral("h_Cod3"), QStringLiteral("h_Cod4"),
            QStringLiteral("h_Pas1"), QStringLiteral("h_Pas2"), QStringLiteral("h_Pas3"), QStringLiteral("h_Pas4"),
            QStringLiteral("h_Pas5"), QStringLiteral("h_Conf"), QStringLiteral("h_Cur"), QStringLiteral("h_Date"),
            QStringLiteral("h_DBud"), QStringLiteral("h_Fosc"), QStringLiteral("h_Peri"), QStringLiteral("h_Niew") }));
    EXPECT_EQ(ini.value(QStringLiteral("Project"), QStringLiteral("h_Niew"), {}), QStringLiteral("3"));
    EXPECT_EQ(ini.value(QStringLiteral("Project"), QStringLiteral("h_Cod0"), {}), QStringLiteral("ITE"));
    EXPECT_EQ(ini.value(QStringLiteral("Project"), QStringLiteral("h_Conf"), {}), QStringLiteral("TNLXma"));
    EXPECT_TRUE(ini.value(QStringLiteral("Project"), QStringLiteral("h_Pas1"), QStringLiteral("x")).isEmpty());
    QFile raw(kProgram + QStringLiteral("KyoMem.ini"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().contains("\r\nh_Niew=3"));
}

TEST(Templates, WritingTheProgramFolderAgainReplacesEveryFile)
{
    test::Folder folder;
    writeProgramTemplates(folder.path());
    writeProgramTemplates(folder.path());
    EXPECT_EQ(engine::DbfFile::open(folder.file(QStringLiteral("KyoAcc.dbf")))->recordCount(), 5u);
    EXPECT_EQ(engine::DbfFile::open(folder.file(QStringLiteral("KyoDic.dbf")))->recordCount(),
        static_cast<std::uint32_t>(dictionaryRows().size()));
}

TEST(Layouts, TheVoucherTablesAndTheFlatLayoutAgree)
{
    EXPECT_EQ(names(voucherLayout()),
        QStringList({ QStringLiteral("VOUNUM"), QStringLiteral("VOUDAT"), QStringLiteral("VOUCUR"),
            QStringLiteral("VOUAMT"), QStringLiteral("VOUWHO"), QStringLiteral("VOUDES"), QStringLiteral("VOURFD"),
            QStringLiteral("VOURFC"), QStringLiteral("VOUA0D"), QStringLiteral("VOUA0C"), QStringLiteral("VOUA1D"),
            QStringLiteral("VOUA1C"), QStringLiteral("VOUA2D"), QStringLiteral("VOUA2C"), QStringLiteral("VOUA3D"),
            QStringLiteral("VOUA3C"), QStringLiteral("VOUA4D"), QStringLiteral("VOUA4C"), QStringLiteral("VOUVAL"),
            QStringLiteral("VOUUSR") }));
    EXPECT_EQ(names(flatVoucherLayout()),
        QStringList({ QStringLiteral("VOUNUM"), QStringLiteral("VOUDAT"), QStringLiteral("VOUCUR"),
            QStringLiteral("VOUAMT"), QStringLiteral("VOUWHO"), QStringLiteral("VOUDES"), QStringLiteral("VOURFC"),
            QStringLiteral("VOUA0C"), QStringLiteral("VOUB0C"), QStringLiteral("VOUA1C"), QStringLiteral("VOUB1C"),
            QStringLiteral("VOUA2C"), QStringLiteral("VOUB2C"), QStringLiteral("VOUA3C"), QStringLiteral("VOUB3C"),
            QStringLiteral("VOUA4C"), QStringLiteral("VOUB4C"), QStringLiteral("VOUVAL"), QStringLiteral("VOUUSR"),
            QStringLiteral("VOUA0D"), QStringLiteral("VOUA1D"), QStringLiteral("VOUA2D"), QStringLiteral("VOUA3D"),
            QStringLiteral("VOUA4D"), QStringLiteral("VOURFD") }));
    // the voucher fields keep their types and widths in the flat layout
    for (const engine::FieldDef& flat : flatVoucherLayout()) {
        bool found = false;
        for (const engine::FieldDef& v : voucherLayout())
            if (v.name == flat.name) {
                EXPECT_EQ(flat, v) << flat.name.toStdString();
                found = true;
            }
        if (!found) {
            // a description with a leading blank, or a line marker of ten characters
            EXPECT_EQ(flat.type, 'C');
            EXPECT_GE(flat.length, 21);
        }
    }
    EXPECT_EQ(importHistoryLayout().size(), 13u);
    EXPECT_EQ(summaryLayout().size(), 8u);
    EXPECT_EQ(crosstabLayout().size(), 10u);
    EXPECT_EQ(printQueueLayout().size(), 4u);
    EXPECT_EQ(accountLayout().size(), static_cast<size_t>(AccountField::Count));
}

TEST(Layouts, NumericWidthsKeepWhatTheReportsShow)
{
    test::Folder folder;
    const QString path = folder.file(QStringLiteral("t.dbf"));
    const engine::FieldList fields = { voucherLayout()[VoucherField::VOUAMT], accountLayout()[AccountField::ACCBAL],
        currencyLayout()[CurrencyField::CURRAT] };
    struct Case {
        double amount, balance, rate;
    };
    const Case cases[] = {
        // every cent of a 15-digit amount; 15 significant digits of a balance
        { 9999999999999.99, 99999999999.9999, 0.0000612345 }, { -9999999999999.99, -12345678901.2345, 99999999.5 },
        { -999999999999999.0, 0.0001, 1.2345678901 }, // 15 digits in a currency without decimals
    };
    std::vector<test::Row> rows;
    for (const Case& c : cases)
        rows.push_back({ c.amount, c.balance, c.rate });
    test::writeTable(path, fields, rows);
    const auto read = test::readTable(path);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(read[i][0].toDouble(), cases[i].amount);
        EXPECT_NEAR(read[i][1].toDouble(), cases[i].balance, 0.00005);
        EXPECT_NEAR(read[i][2].toDouble(), cases[i].rate, 0.5e-10);
    }
    EXPECT_GE(currencyLayout()[CurrencyField::CURRAT].decimals, 8);
}

TEST(Layouts, DictionarySourcesComeFromTheFileNames)
{
    EXPECT_EQ(dictionarySourceOf(QStringLiteral("KyoVou.dbf")), QStringLiteral("VO"));
    EXPECT_EQ(dictionarySourceOf(QStringLiteral("KyoVob.dbf")), QStringLiteral("VO"));
    EXPECT_EQ(dictionarySourceOf(QStringLiteral("/p/KyoAcc.dbf")), QStringLiteral("AC"));
    EXPECT_EQ(dictionarySourceOf(QStringLiteral("KyoV1u.dbf")), QStringLiteral("V1"));
    EXPECT_TRUE(dictionarySourceOf(QStringLiteral("Kyo")).isEmpty());
    for (const TableTemplate& t : tableTemplates()) {
        if (!t.dictionarySource.isEmpty()) {
            EXPECT_EQ(dictionarySourceOf(t.fileName), t.dictionarySource);
        }
    }
}

TEST(FieldDictionary, HoldsEveryFieldOfEachSourceAndLanguageInFieldOrder)
{
    const auto rows = test::readTable(kProgram + QStringLiteral("KyoDic.dbf"));
    const std::vector<DictionaryRow> expected = dictionaryRows();
    ASSERT_EQ(rows.size(), expected.size());
    size_t next = 0;
    for (const QString& source : dictionarySources()) {
        const engine::FieldList& layout = *layoutOfSource(source);
        for (const QString& language : dictionaryLanguages()) {
            SCOPED_TRACE(QString(source + QLatin1Char('/') + language).toStdString());
            for (const engine::FieldDef& f : layout) {
                ASSERT_LT(next, rows.size());
                const test::Row& r = rows[next];
                const DictionaryRow& e = expected[next];
                ++next;
                using namespace DictionaryField;
                EXPECT_EQ(r[FIELD_NAME].toString(), f.name);
                EXPECT_EQ(r[FIELD_TYPE].toString(), QString(QLatin1Char(f.isNumeric() ? 'N' : f.type)));
                EXPECT_EQ(r[FIELD_LEN].toInt(), f.length);
                EXPECT_EQ(r[FIELD_DEC].toInt(), f.decimals);
                EXPECT_EQ(r[FLDSRC].toString(), source);
                EXPECT_EQ(r[FLDLNG].toString(), language);
                // no text was cut by its column's width
                EXPECT_EQ(r[FLDTIT].toString(), e.title);
                EXPECT_EQ(r[FLDCAP].toString(), e.caption);
                EXPECT_EQ(r[FLDDES].toString(), e.description);
                EXPECT_FALSE(e.title.isEmpty());
                EXPECT_FALSE(e.caption.isEmpty());
                EXPECT_FALSE(e.description.isEmpty());
            }
        }
    }
    EXPECT_EQ(next, rows.size());
}

TEST(FieldDictionary, TheGermanTextsAreGerman)
{
    QHash<QString, DictionaryRow> german;
    QSet<QString> sameAsEnglish;
    const std::vector<DictionaryRow> rows = dictionaryRows();
    for (const DictionaryRow& r : rows)
        if (r.language == QLatin1String("DE") && r.source == QLatin1String("V1"))
            german.insert(r.name, r);
    for (const DictionaryRow& r : rows)
        if (r.language == QLatin1String("EN") && r.source == QLatin1String("V1")
            && german[r.name].description == r.description)
            sameAsEnglish.insert(r.name);
    EXPECT_EQ(german[QStringLiteral("VOUDAT")].description, QStringLiteral("Belegdatum"));
    EXPECT_EQ(german[QStringLiteral("VOUCUR")].caption, QStringLiteral("Währung"));
    EXPECT_EQ(german[QStringLiteral("VOUA3C")].title, QStringLiteral("An 3"));
    EXPECT_EQ(german[QStringLiteral("VOUB0C")].description, QStringLiteral("Bezeichnung des Habenkontos der Reihe 0"));
    // only words both languages share
    EXPECT_EQ(sameAsEnglish, QSet<QString>());
}

TEST(FieldDictionary, ReadersFindTheirRowsByFilter)
{
    engine::Table dictionary(QStringLiteral("TblDic"));
    dictionary.setFolder(kProgram);
    dictionary.setFileName(QStringLiteral("KyoDic.dbf"));
    dictionary.setFilter(QStringLiteral("FLDSRC = 'VO' AND FLDLNG = 'DE'"));
    dictionary.open();
    QStringList titles;
    for (dictionary.first(); !dictionary.eof(); dictionary.next())
        titles << dictionary.field(6).asString();
    ASSERT_EQ(titles.size(), 20);
    EXPECT_EQ(titles.first(), QStringLiteral("Beleg"));
    EXPECT_EQ(titles[VoucherField::VOUA2C], QStringLiteral("An 2"));

    dictionary.setFilter(QStringLiteral("FLDSRC = 'V1' AND FLDLNG = 'EN'"));
    int count = 0;
    for (dictionary.first(); !dictionary.eof(); dictionary.next()) {
        EXPECT_EQ(dictionary.field(0).asString(), flatVoucherLayout()[static_cast<size_t>(count)].name);
        ++count;
    }
    EXPECT_EQ(count, 25);
}

TEST(FieldFormats, NameFieldsOfTheirTablesLayouts)
{
    const std::pair<const char*, const engine::FieldList*> objects[] = {
        {"TblVou", &voucherLayout()}, {"TblVo1", &voucherLayout()}, {"TblAcc", &accountLayout()},
        {"TblAc1", &accountLayout()}, {"TblCur", &currencyLayout()}, {"TblPyr", &payerLayout()}};
    for (const auto& [object, layout] : objects) {
        const QString name = QString::fromLatin1(object);
        EXPECT_FALSE(fieldFormats(name).empty()) << object;
        for (const FieldFormat& f : fieldFormats(name))
            EXPECT_TRUE(names(*layout).contains(f.field)) << object << " " << f.field.toStdString();
    }
    ASSERT_NE(findFieldFormat(QStringLiteral("TblVo1"), QStringLiteral("VouDat")), nullptr);
    EXPECT_EQ(findFieldFormat(QStringLiteral("TblVo1"), QStringLiteral("VouDat"))->displayFormat,
              QStringLiteral("dd-MMM"));
    EXPECT_EQ(findFieldFormat(QStringLiteral("TblVo1"), QStringLiteral("VOUAMT"))->displayFormat,
              QStringLiteral("#,##0.00"));
    EXPECT_EQ(findFieldFormat(QStringLiteral("TblVou"), QStringLiteral("VOUDAT")), nullptr);
    EXPECT_TRUE(fieldFormats(QStringLiteral("TblTmp")).empty());
}
