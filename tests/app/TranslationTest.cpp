#include "core/CommandTable.h"
#include "core/DateFormats.h"
#include "core/EngineMessages.h"
#include "engine/EngineError.h"
#include "core/Dialogs.h"
#include "core/MenuRules.h"
#include "core/Periods.h"
#include "core/Translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QSet>
#include <clocale>
#include <gtest/gtest.h>

using namespace kyo;

namespace {

const QString kProgramFolder = QStringLiteral(KYO_PROGRAM_DIR "/");

class Language : public ::testing::Test {
protected:
    void TearDown() override { translation::selectLanguage(kProgramFolder, "EN"); }
};

} // namespace

TEST_F(Language, SwitchesWhileRunning)
{
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    EXPECT_EQ(translation::currentLanguage(), "DE");
    EXPECT_EQ(kyo::tr("No Project"), "Kein Projekt");
    EXPECT_EQ(kyo::tr(QStringLiteral("No Project")), "Kein Projekt");
    EXPECT_EQ(kyo::trHelper("&Yes"), "&Ja");
    EXPECT_EQ(platform::answerCaption(platform::Answer::No), "&Nein");

    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "EN"));
    EXPECT_EQ(kyo::tr("No Project"), "No Project");
    EXPECT_EQ(kyo::trHelper("&Yes"), "&Yes");

    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "de"));
    EXPECT_EQ(kyo::tr("No Project"), "Kein Projekt");
    EXPECT_EQ(app::UpdateMenus(app::ProjectState{}).statusText, "Kein Projekt");
}

TEST_F(Language, MonthNamesFollowTheProgramsLanguage)
{
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    EXPECT_EQ(app::formatDate(QDate(2026, 3, 1), QStringLiteral("dd MMMM yyyy")), "01 März 2026");
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "EN"));
    EXPECT_EQ(app::formatDate(QDate(2026, 3, 1), QStringLiteral("dd MMMM yyyy")), "01 March 2026");
}

TEST_F(Language, WorksUnderThePlainCLocale)
{
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    EXPECT_EQ(kyo::tr("No Project"), "Kein Projekt");
}

TEST_F(Language, TheTwoDomainsAreApart)
{
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    // a helper text asked for in the program's domain stays as it is
    EXPECT_EQ(kyo::tr("&Yes"), "&Yes");
    EXPECT_EQ(kyo::trHelper("No Project"), "No Project");
}

TEST_F(Language, AMissingCatalogLeavesTextsUntranslated)
{
    EXPECT_FALSE(translation::selectLanguage(kProgramFolder, "FR"));
    EXPECT_EQ(translation::currentLanguage(), "FR");
    EXPECT_EQ(kyo::tr("No Project"), "No Project");
    EXPECT_EQ(kyo::tr(""), "");
    EXPECT_EQ(kyo::tr(QString()), "");
}

TEST_F(Language, PiecesAreTranslatedOneByOne)
{
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    app::PeriodScheme quarters{3, QDate(2005, 1, 1), false, QLocale(QLocale::English)};
    EXPECT_EQ(app::PeriodName(QDate(2005, 11, 1), quarters), "Quartal IV-2005");
}

TEST_F(Language, ListenersHearEverySwitch)
{
    QStringList heard;
    const int id = translation::addLanguageListener([&](const QString& code) { heard << code; });
    translation::selectLanguage(kProgramFolder, "DE");
    translation::selectLanguage(kProgramFolder, "EN");
    translation::removeLanguageListener(id);
    translation::selectLanguage(kProgramFolder, "DE");
    EXPECT_EQ(heard, (QStringList{"DE", "EN"}));
}

TEST(LanguageCodes, AreTwoUpperCaseLettersElseEnglish)
{
    EXPECT_EQ(translation::normalizeLanguageCode("de"), "DE");
    EXPECT_EQ(translation::normalizeLanguageCode(" De=Deutsch"), "DE");
    for (const char* bad : {"", "E", "1x", "../../etc", "Ää"})
        EXPECT_EQ(translation::normalizeLanguageCode(QString::fromUtf8(bad)), "EN") << bad;
}

// Every menu of the German catalog keeps one access key per item, as the
// English one does.
TEST_F(Language, GermanMenuAccessKeysStayUniqueWithinEachMenu)
{
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    std::map<QString, QSet<QChar>> keysByMenu;
    for (const app::Command& c : app::commandTable()) {
        const QString caption = *c.caption == '&' && QChar(c.caption[1]).isDigit() ? QString::fromLatin1(c.caption)
                                                                                   : kyo::tr(c.caption);
        ASSERT_EQ(caption.count('&'), 1) << c.name << " " << caption.toStdString();
        const QChar key = caption.at(caption.indexOf('&') + 1).toUpper();
        auto& keys = keysByMenu[QString::fromLatin1(c.parent)];
        EXPECT_FALSE(keys.contains(key)) << caption.toStdString() << " repeats an access key";
        keys << key;
    }
}

// Qt's own dialogs (file, print) take their texts from the translations Qt
// ships; they follow the language KYO selects.
TEST_F(Language, QtsOwnTextsFollow)
{
    int argc = 1;
    char name[] = "kyo_app_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(qtFolder + "/qtbase_de.qm"))
        GTEST_SKIP() << "no Qt translations on this machine";
    translation::selectLanguage(kProgramFolder, "DE");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(kyo::tr("No Project"), "Kein Projekt");
    translation::selectLanguage(kProgramFolder, "EN");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST_F(Language, EngineFailuresAreToldInTheProgramsLanguage)
{
    ASSERT_TRUE(translation::selectLanguage(kProgramFolder, "DE"));
    // a whole text, a text with the system's detail after the colon, and one the catalog does not know
    EXPECT_EQ(platform::engineReason(QStringLiteral("the table is full")), QStringLiteral("die Tabelle ist voll"));
    EXPECT_EQ(platform::engineReason(QStringLiteral("write failed: No space left on device")),
        QStringLiteral("Schreiben fehlgeschlagen: No space left on device"));
    EXPECT_EQ(platform::engineReason(QStringLiteral("near \"SELEC\": syntax error")), QStringLiteral("near \"SELEC\": syntax error"));
    const platform::UserMessage m
        = platform::userMessage(engine::EngineError(QStringLiteral("the table is read-only"), QStringLiteral("/p/KyoPyr.dbf")));
    EXPECT_EQ(m.text, QStringLiteral("Die Tabelle KyoPyr.dbf konnte nicht benutzt werden.\ndie Tabelle ist schreibgeschützt"));
    EXPECT_TRUE(m.details.startsWith(QStringLiteral("the table is read-only\n/p/KyoPyr.dbf")));
    EXPECT_EQ(translation::installedLanguages(kProgramFolder), (QStringList { QStringLiteral("DE"), QStringLiteral("EN") }));
    EXPECT_EQ(translation::languageName(QStringLiteral("DE")), QStringLiteral("Deutsch"));
    EXPECT_EQ(translation::languageName(QStringLiteral("EN")), QStringLiteral("English"));
}
