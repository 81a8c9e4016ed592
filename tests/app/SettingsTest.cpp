#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/StartSequence.h"
#include "core/Translation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

using namespace kyo::app;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A program folder of its own, with the user's config folder beside it.
class ProgramFolder : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString program() const { return root.path() + "/bin/"; }
    QString configHome() const { return root.path() + "/config"; }
    QString kyoIni() const { return program() + "Kyo.ini"; }
    QString seed() const { return program() + "kyo3.ini"; }

    // a portable copy, as the build tree is
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(program()));
        writeBytes(program() + settings::kPortableMarker, "portable\n");
    }

    AppState started(const PrinterList& printers = {}, const QDate& today = QDate(2024, 6, 1))
    {
        AppState state;
        processStart(state, program(), configHome());
        runStartSequence(state, printers, today);
        return state;
    }
};

} // namespace

TEST_F(ProgramFolder, MissingSettingsReadAsDefaults)
{
    const settings::Values values = settings::readValues(kyoIni());
    EXPECT_EQ(values.language, "EN");
    EXPECT_TRUE(values.printer.isEmpty());
    EXPECT_TRUE(values.user.isEmpty());
    EXPECT_TRUE(values.project.isEmpty());
    EXPECT_TRUE(values.dateFormat.isEmpty());
    EXPECT_TRUE(settings::readLanguageLines(kyoIni()).isEmpty());
}

TEST_F(ProgramFolder, ValuesAreReadFromSectionKyoWhateverTheSpelling)
{
    writeBytes(program() + "KYO.INI",
        "[KYO]\r\nSLANG=de\r\nsPrin=Office Laser\r\nsUser=ANNA\r\nsProj=Sample\r\nsYmdf=yy-MM-dd\r\n"
        "sComp=   Müller Trading with a name much longer than the seventy characters a header can take   \r\n");
    const settings::Values values = settings::readValues(kyoIni());
    EXPECT_EQ(values.language, "DE");
    EXPECT_EQ(values.printer, "Office Laser");
    EXPECT_EQ(values.user, "ANNA");
    EXPECT_EQ(values.project, "Sample");
    EXPECT_EQ(values.dateFormat, "yy-MM-dd");
    EXPECT_EQ(values.companyName.size(), settings::kCompanyNameLength);
    EXPECT_TRUE(values.companyName.startsWith(QString::fromUtf8("Müller")));
    EXPECT_FALSE(values.companyName.endsWith(' '));
}

TEST_F(ProgramFolder, WriteSettingsWritesTheFiveKeysInOrderAndKeepsTheRest)
{
    AppState state;
    state.settingsFile = kyoIni();
    state.languageCode = "DE";
    state.printerName = "PDF";
    state.userName = "ANNA";
    state.projectName = "Sample";
    state.dateFormats = deriveDateFormats("yy.MM.dd");
    ASSERT_TRUE(WriteSettings(state));
    EXPECT_EQ(readBytes(kyoIni()),
        "[Kyo]\r\nsLang=DE\r\nsPrin=PDF\r\nsUser=ANNA\r\nsProj=Sample\r\nsYmdf=yy.MM.dd\r\n");

    // keys already in the file keep their place; other sections stay
    writeBytes(kyoIni(), "[Prjs]\nSample=/p/\n[Kyo]\nsYmdf=dd/MM/yy\nsComp=ACME\nsLang=EN\n");
    ASSERT_TRUE(WriteSettings(state));
    EXPECT_EQ(readBytes(kyoIni()), "[Prjs]\r\nSample=/p/\r\n[Kyo]\r\nsYmdf=yy.MM.dd\r\nsComp=ACME\r\nsLang=DE\r\n"
                                   "sPrin=PDF\r\nsUser=ANNA\r\nsProj=Sample\r\n");
}

TEST_F(ProgramFolder, SettingsThatCannotBeReadAreNotOverwritten)
{
    ASSERT_TRUE(QDir().mkpath(kyoIni())); // a folder where the file should be
    AppState state;
    state.settingsFile = kyoIni();
    QString error;
    EXPECT_FALSE(WriteSettings(state, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ProgramFolder, APortableCopyKeepsItsSettingsWhenItCanWriteThem)
{
    EXPECT_EQ(settings::locateSettingsFile(program(), configHome()), kyoIni());
    writeBytes(program() + "kyo.ini", "[Kyo]\r\n");
    EXPECT_EQ(settings::locateSettingsFile(program(), configHome()), program() + "kyo.ini");

    // a portable copy KYO cannot write to: the user's config folder, which
    // starts from the program folder's file when there is one
    const QString elsewhere = root.path() + "/not-writable/";
    EXPECT_EQ(settings::locateSettingsFile(elsewhere, configHome()), configHome() + "/kyo/Kyo.ini");
    EXPECT_TRUE(QDir(configHome() + "/kyo").exists());
}

// Every file of a folder with its bytes.
std::map<QString, QByteArray> contents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = readBytes(folder + name);
    return files;
}

TEST_F(ProgramFolder, AnInstalledProgramNeverWritesItsFolderEvenWhenItCould)
{
    // an installed program folder the user may write (root, a prefix of their own)
    ASSERT_TRUE(QFile::remove(program() + settings::kPortableMarker));
    writeBytes(seed(), "[Kyo]\r\nsLang=DE\r\nsUser=ANNA\r\n");
    writeBytes(program() + "Kyo.ini", "[Kyo]\r\nsPrin=Shipped\r\n");
    const auto before = contents(program());

    AppState state = started({{"Laser"}, "Laser"});
    const QString own = configHome() + "/kyo/Kyo.ini";
    EXPECT_EQ(state.settingsFile, own);
    // the shipped file is where the user's copy starts from; the seed applies only to a missing file
    EXPECT_EQ(settings::readValues(own).printer, "Shipped");
    state.languageCode = "DE";
    ASSERT_TRUE(programEnd(state, {}));
    EXPECT_EQ(settings::readLanguage(own), "DE");
    EXPECT_EQ(contents(program()), before);

    // without a file shipped, the seed is read into the user's settings and stays
    QFile::remove(program() + "Kyo.ini");
    QDir(configHome()).removeRecursively();
    const auto seeded = contents(program());
    state = started();
    EXPECT_EQ(state.settingsFile, own);
    EXPECT_EQ(state.languageCode, "DE");
    EXPECT_EQ(state.userName, "ANNA");
    ASSERT_TRUE(programEnd(state, {}));
    EXPECT_EQ(contents(program()), seeded);
}

TEST_F(ProgramFolder, FirstRunSeedIsCopiedOnceAndThenDeleted)
{
    writeBytes(seed(), "[Kyo]\r\nsLang=DE\r\n[Lang]\r\nEN=English\r\nDE=Deutsch\r\n[Prjs]\r\n");
    ASSERT_TRUE(settings::applyFirstRunSeed(program(), kyoIni()));
    EXPECT_FALSE(QFile::exists(seed()));
    EXPECT_EQ(settings::readLanguage(kyoIni()), "DE");
    EXPECT_EQ(settings::readLanguageLines(kyoIni()), (QStringList{"EN=English", "DE=Deutsch"}));

    // a later seed never overwrites the user's settings, and goes all the same
    writeBytes(seed(), "[Kyo]\r\nsLang=FR\r\n");
    ASSERT_TRUE(settings::applyFirstRunSeed(program(), kyoIni()));
    EXPECT_FALSE(QFile::exists(seed()));
    EXPECT_EQ(settings::readLanguage(kyoIni()), "DE");
}

TEST_F(ProgramFolder, ASeedThatCannotBeCopiedStaysForTheNextStart)
{
    writeBytes(seed(), "[Kyo]\r\n");
    EXPECT_FALSE(settings::applyFirstRunSeed(program(), root.path() + "/missing/Kyo.ini"));
    EXPECT_TRUE(QFile::exists(seed()));
}

TEST_F(ProgramFolder, StartReadsTheSettingsAndEmptiesTheProjectToReopen)
{
    writeBytes(seed(), "[Kyo]\r\nsLang=EN\r\nsPrin=Laser\r\nsUser=ANNA\r\nsProj=Sample\r\nsYmdf=yy/MM/dd\r\n"
                       "[Lang]\r\nEN=English\r\nDE=Deutsch\r\n");
    const AppState state = started({{"Laser", "PDF"}, "PDF"});
    EXPECT_EQ(state.programFolder, program());
    EXPECT_EQ(state.settingsFile, kyoIni());
    EXPECT_EQ(state.today, QDate(2024, 6, 1));
    EXPECT_EQ(state.projectName, "Sample");
    EXPECT_EQ(state.userName, "ANNA");
    EXPECT_EQ(state.printerName, "Laser");
    EXPECT_EQ(state.userLevel, kLevelReopenProject);
    EXPECT_EQ(state.dateFormats.shortFormat, "yy/MM/dd");
    EXPECT_EQ(state.languageLines, (QStringList{"EN=English", "DE=Deutsch"}));
    EXPECT_GE(state.passwordSalt, 0);
    EXPECT_LE(state.passwordSalt, 999);
    EXPECT_TRUE(state.startSequenceDone);
    EXPECT_FALSE(QFile::exists(seed()));
    // until the program ends normally the file names no project
    EXPECT_TRUE(settings::readValues(kyoIni()).project.isEmpty());
}

TEST_F(ProgramFolder, AfterACrashTheNextStartOpensNoProject)
{
    writeBytes(kyoIni(), "[Kyo]\r\nsProj=Sample\r\n");
    EXPECT_EQ(started().userLevel, kLevelReopenProject);
    // no programEnd: the process died
    const AppState next = started();
    EXPECT_TRUE(next.projectName.isEmpty());
    EXPECT_EQ(next.userLevel, kLevelNoProject);
}

TEST_F(ProgramFolder, ProgramEndWritesTheSettingsThenClosesTheProject)
{
    writeBytes(kyoIni(), "[Kyo]\r\nsProj=Sample\r\nsYmdf=dd.MM.yy\r\n[Prjs]\r\nSample=/p/\r\n");
    AppState state = started();
    state.userName = "BERT";
    QStringList steps;
    ASSERT_TRUE(programEnd(state, [&] {
        steps << QString::fromLatin1(readBytes(kyoIni()).contains("sProj=Sample") ? "closed after writing" : "early");
        state.projectName.clear();
    }));
    EXPECT_EQ(steps, QStringList{"closed after writing"});
    EXPECT_EQ(readBytes(kyoIni()), "[Kyo]\r\nsProj=Sample\r\nsYmdf=dd.MM.yy\r\nsLang=EN\r\nsPrin=\r\nsUser=BERT\r\n"
                                   "[Prjs]\r\nSample=/p/\r\n");
    // the next start reopens it
    EXPECT_EQ(started().userLevel, kLevelReopenProject);
}

TEST_F(ProgramFolder, LaterShowingsOnlyDeriveTheDateFormatsAgain)
{
    AppState state = started();
    state.projectName = "Changed";
    state.dateFormats.shortFormat = "MM-dd-yy";
    runStartSequence(state, {{"Other"}, "Other"}, QDate(2030, 1, 1));
    EXPECT_EQ(state.projectName, "Changed");
    EXPECT_EQ(state.today, QDate(2024, 6, 1));
    EXPECT_EQ(state.dateFormats.mediumFormat, "MMM-dd-yyyy");
}

TEST(Printers, TheLastExactMatchWinsElseTheSystemDefault)
{
    const PrinterList printers{{"Laser", "laser", "PDF", "Laser"}, "PDF"};
    EXPECT_EQ(selectPrinter(printers, "Laser"), "Laser");
    EXPECT_EQ(selectPrinter(printers, "LASER"), "PDF");
    EXPECT_EQ(selectPrinter(printers, ""), "PDF");
    EXPECT_EQ(selectPrinter({{}, ""}, "Laser"), "");
}

TEST(HelpPages, PageOfTheLanguageElseTheEnglishOne)
{
    QTemporaryDir dir;
    const QString program = dir.path() + "/";
    QDir().mkpath(program + "locale/EN/help");
    QDir().mkpath(program + "locale/DE/help");
    writeBytes(program + "locale/EN/help/h101.htm", "<html></html>");
    writeBytes(program + "locale/EN/help/h114.htm", "<html></html>");
    writeBytes(program + "locale/DE/help/h101.htm", "<html></html>");
    EXPECT_EQ(helpPage(program, "DE", 101), program + "locale/DE/help/h101.htm");
    EXPECT_EQ(helpPage(program, "de", 114), program + "locale/EN/help/h114.htm");
    EXPECT_EQ(helpPage(program, "DE", 999), program + "locale/DE/help/h999.htm");
    EXPECT_EQ(programFolderOf("/opt/kyo/bin/kyo"), "/opt/kyo/bin/");
}

TEST(ProgramFolderOf, IsTheBuildTreeOrTheInstalledDataFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "build/bin");
    QDir().mkpath(root + "usr/bin");
    QDir().mkpath(root + "usr/share/kyo");
    writeBytes(root + "build/bin/KyoDic.dbf", "x");
    writeBytes(root + "usr/share/kyo/KyoDic.dbf", "x");
    EXPECT_EQ(programFolderOf(root + "build/bin/kyo"), root + "build/bin/");
    EXPECT_EQ(programFolderOf(root + "usr/bin/kyo"), root + "usr/share/kyo/");
}

TEST_F(ProgramFolder, TheLanguagesOfferedAreTheInstalledCatalogsByTheirOwnNames)
{
    // no catalog at all: the settings' own list, as it stands
    writeBytes(kyoIni(), "[Lang]\r\nEN=English\r\nDE=Deutsch (Schweiz)\r\n");
    EXPECT_EQ(settings::offeredLanguageLines(program(), kyoIni()), (QStringList{"EN=English", "DE=Deutsch (Schweiz)"}));

    for (const char* code : {"DE", "EN", "FR"}) {
        ASSERT_TRUE(QDir().mkpath(program() + "locale/" + code + "/LC_MESSAGES"));
        writeBytes(program() + "locale/" + code + "/LC_MESSAGES/default.mo", "");
    }
    // a folder without KYO's catalog and one that is no language are not offered
    ASSERT_TRUE(QDir().mkpath(program() + "locale/IT/help"));
    ASSERT_TRUE(QDir().mkpath(program() + "locale/images/LC_MESSAGES"));
    EXPECT_EQ(kyo::translation::installedLanguages(program()), (QStringList{"DE", "EN", "FR"}));
    // named as the settings name them, else by the language's own name
    EXPECT_EQ(settings::offeredLanguageLines(program(), kyoIni()),
        (QStringList{"EN=English", "DE=Deutsch (Schweiz)", QString::fromUtf8("FR=Français")}));
    QFile::remove(kyoIni());
    EXPECT_EQ(settings::offeredLanguageLines(program(), kyoIni()),
        (QStringList{"DE=Deutsch", "EN=English", QString::fromUtf8("FR=Français")}));
    AppState state = started();
    EXPECT_EQ(state.languageLines, (QStringList{"DE=Deutsch", "EN=English", QString::fromUtf8("FR=Français")}));
}
