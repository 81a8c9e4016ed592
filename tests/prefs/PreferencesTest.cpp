#include "prefs/Preferences.h"
#include "core/AppState.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "support/FakeServices.h"
#include "support/ScriptedDialogs.h"
#include "prefs/PreferenceRules.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace kyo;
using namespace kyo::prefs;

namespace
{

// ---- the rules as functions

TEST(ProjectFlagsRule, EveryFlagReadsFromAndBuildsIntoItsOwnLetter)
{
    const QString upper = QStringLiteral("TNLXMA");
    for (int i = 0; i < ProjectFlagCount; ++i) {
        ProjectFlags only {};
        only[static_cast<size_t>(i)] = true;
        QString conf = QString::fromLatin1(kFlagLetters);
        conf[i] = upper.at(i);
        EXPECT_EQ(buildProjectFlags(only), conf) << i;
        EXPECT_EQ(readProjectFlags(conf), only) << i;
    }
    EXPECT_EQ(buildProjectFlags(ProjectFlags {}), QStringLiteral("tnlxma"));
    EXPECT_EQ(readProjectFlags(QStringLiteral("TNLXma")), (ProjectFlags { true, true, true, true, false, false }));
    // a short or foreign h_Conf: only the upper-case letter of a position is "on"
    EXPECT_EQ(readProjectFlags(QStringLiteral("Tn----")), (ProjectFlags { true, false, false, false, false, false }));
    EXPECT_EQ(readProjectFlags(QStringLiteral("NT")), ProjectFlags {});
    EXPECT_EQ(readProjectFlags(QString()), ProjectFlags {});
}

TEST(ProjectFlagsRule, LeavingThePrintGroupWithNeitherNowNorLaterChecksNever)
{
    ProjectFlags none {};
    applyPrintRule(none);
    EXPECT_TRUE(none[PrintNever]);
    ProjectFlags later {};
    later[PrintLater] = true;
    applyPrintRule(later);
    EXPECT_FALSE(later[PrintNever]);
    ProjectFlags now {};
    now[PrintNow] = true;
    applyPrintRule(now);
    EXPECT_FALSE(now[PrintNever]);
}

TEST(DateOrderRule, TheOrderFollowsTheFirstLetterOfTheFormat)
{
    EXPECT_EQ(dateOrderOf(QStringLiteral("dd/MM/yy")), DayMonthYear);
    EXPECT_EQ(dateOrderOf(QStringLiteral("MM-dd-yy")), MonthDayYear);
    EXPECT_EQ(dateOrderOf(QStringLiteral("mm.dd.yy")), MonthDayYear);
    EXPECT_EQ(dateOrderOf(QStringLiteral("yy/MM/dd")), YearMonthDay);
    EXPECT_EQ(dateOrderOf(QString()), YearMonthDay);
    EXPECT_EQ(dateOrderLines(QStringLiteral("-")),
        (QStringList {
            QStringLiteral("Year-Month-Day"), QStringLiteral("Day-Month-Year"), QStringLiteral("Month-Day-Year") }));
}

TEST(LanguageRule, TheLineOfTheCodeIsSearchedFromTheLastUpwards)
{
    const QStringList lines { QStringLiteral("EN=English"), QStringLiteral("DE=Deutsch"), QStringLiteral("de=again") };
    EXPECT_EQ(languageLineFor(lines, QStringLiteral("DE")), 2);
    EXPECT_EQ(languageLineFor(lines, QStringLiteral("EN")), 0);
    EXPECT_EQ(languageLineFor(lines, QStringLiteral("FR")), 0) << "none matches: the first line";
    EXPECT_EQ(languageLineFor({}, QStringLiteral("EN")), -1);
    EXPECT_EQ(languageCodeOf(QStringLiteral("de=Deutsch")), QStringLiteral("DE"));
    EXPECT_EQ(languageCodeOf(QStringLiteral("1=odd")), QString());
    EXPECT_EQ(languageCodeOf(QStringLiteral("E")), QString());
}

TEST(BudgetDateRule, NeverBeforeTheStartingDate)
{
    const QDate start(2024, 1, 1);
    EXPECT_EQ(boundedBudgetDate(QDate(2023, 12, 31), start), start);
    EXPECT_EQ(boundedBudgetDate(QDate(2024, 6, 1), start), QDate(2024, 6, 1));
    EXPECT_EQ(boundedBudgetDate(QDate(), start), start);
    EXPECT_EQ(boundedBudgetDate(QDate(1990, 1, 1), QDate()), QDate(1990, 1, 1));
}

// ---- the window's logic on a program state and a project

// A sample project listed in a fresh Kyo.ini with both languages, a data
// module and a session. Opening logs in "already logged in" (level 10 and
// more) and any real login is a failure of the test.
struct PrefsFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<Preferences> prefs;
    QString project;
    QDate startDate { 2024, 1, 1 };
    test::FakeCurrencies currencies;
    QStringList printersAsked;
    QString printerChosen = QStringLiteral("Lab");
    int logins = 0;

    PrefsFixture()
    {
        project = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = 20;
        sample::writeSampleProject(project, options);
        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR "/");
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 3, 9);
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Kyo]\r\nsLang=EN\r\n[Lang]\r\nEN=English\r\nDE=Deutsch\r\n[Prjs]\r\nDemo=")
            + project.toUtf8() + "\r\n");
        ini.close();
        app::ReadSettings(app);
        app.dateFormats = app::deriveDateFormats(QStringLiteral("dd/MM/yy"));
        app.printerName = QStringLiteral("Office");
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        session->hooks.login = [this] {
            ++logins;
            return false;
        };
        currencies.start = startDate;
        PreferencesContext context { app, *session, dialogs, &currencies,
            [this](const QString& current) {
                printersAsked << current;
                return printerChosen;
            } };
        prefs = std::make_unique<Preferences>(context);
    }
    ~PrefsFixture()
    {
        if (session->isOpen())
            session->CloseProject();
        translation::selectLanguage(app.programFolder, QStringLiteral("EN"));
    }

    void openProject(int level = 5)
    {
        app.projectName = QStringLiteral("Demo");
        app.userLevel = level + app::kLevelAlreadyLoggedIn;
        ASSERT_TRUE(session->OpenProject()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    }
    QString settingsText() const
    {
        QFile file(app.settingsFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

struct FormatCase {
    int order;
    int separator;
    const char* shortFormat;
    const char* mediumFormat;
    const char* preview; // 9 March 2026 in the short format
};

class DateFormatChoice : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(DateFormatChoice, ChangesTheFormatsInEffectAndThePreviewAtOnce)
{
    const FormatCase& c = GetParam();
    PrefsFixture f;
    f.prefs->show();
    f.prefs->changeDateFormat(c.order, c.separator);
    EXPECT_EQ(f.app.dateFormats.shortFormat, QString::fromLatin1(c.shortFormat));
    EXPECT_EQ(f.app.dateFormats.mediumFormat, QString::fromLatin1(c.mediumFormat));
    EXPECT_EQ(f.app.dateFormats.separator, dateSeparators().at(c.separator));
    EXPECT_EQ(f.prefs->view().preview[0], QString::fromLatin1(c.preview));
    EXPECT_EQ(f.prefs->view().dateOrders.at(c.order).count(dateSeparators().at(c.separator)), 2);
}

INSTANTIATE_TEST_SUITE_P(Preferences, DateFormatChoice,
    ::testing::Values(FormatCase { 0, 0, "yy/MM/dd", "yyyy/MMM/dd", "26/03/09" },
        FormatCase { 0, 1, "yy-MM-dd", "yyyy-MMM-dd", "26-03-09" },
        FormatCase { 0, 2, "yy.MM.dd", "yyyy.MMM.dd", "26.03.09" },
        FormatCase { 1, 0, "dd/MM/yy", "dd/MMM/yyyy", "09/03/26" },
        FormatCase { 1, 1, "dd-MM-yy", "dd-MMM-yyyy", "09-03-26" },
        FormatCase { 1, 2, "dd.MM.yy", "dd.MMM.yyyy", "09.03.26" },
        FormatCase { 2, 0, "MM/dd/yy", "MMM/dd/yyyy", "03/09/26" },
        FormatCase { 2, 1, "MM-dd-yy", "MMM-dd-yyyy", "03-09-26" },
        FormatCase { 2, 2, "MM.dd.yy", "MMM.dd.yyyy", "03.09.26" }));

TEST(Preferences, ShowingSelectsWhatIsInEffect)
{
    PrefsFixture f;
    f.app.dateFormats = app::deriveDateFormats(QStringLiteral("MM-dd-yy"));
    f.app.languageCode = QStringLiteral("DE");
    f.prefs->show();
    const Preferences::View& v = f.prefs->view();
    EXPECT_EQ(v.language, 1);
    EXPECT_EQ(v.dateOrder, MonthDayYear);
    EXPECT_EQ(v.separator, 1);
    EXPECT_EQ(v.dateOrders.at(0), QStringLiteral("Year-Month-Day"));
    EXPECT_EQ(v.printer, QStringLiteral("Office"));
    EXPECT_EQ(v.preview[0], QStringLiteral("03-09-26"));
    EXPECT_FALSE(v.projectShown);
}

TEST(Preferences, MonthDayYearWithDotsThenCancelReturnsThePreviousFormat)
{
    PrefsFixture f;
    f.prefs->show();
    f.prefs->changeDateFormat(MonthDayYear, 2);
    EXPECT_EQ(f.app.dateFormats.shortFormat, QStringLiteral("MM.dd.yy"));
    f.prefs->choosePrinter();
    EXPECT_EQ(f.prefs->view().printer, QStringLiteral("Lab"));
    f.prefs->cancel();
    EXPECT_EQ(f.app.dateFormats.shortFormat, QStringLiteral("dd/MM/yy"));
    EXPECT_EQ(f.app.dateFormats.longFormat, QStringLiteral("dd MMMM yyyy "));
    EXPECT_EQ(f.app.printerName, QStringLiteral("Office"));
    EXPECT_FALSE(f.settingsText().contains(QStringLiteral("sYmdf"))) << "Cancel writes nothing";
}

TEST(Preferences, WithoutAProjectOnlyTheProgramWideChoicesChange)
{
    PrefsFixture f;
    f.session->header.preferences = QStringLiteral("tnlxma");
    f.app.screenTag = QStringLiteral("QVou");
    f.prefs->show();
    EXPECT_FALSE(f.prefs->view().projectShown);
    f.prefs->changeDateFormat(YearMonthDay, 1);
    f.prefs->choosePrinter();
    EXPECT_EQ(f.printersAsked, QStringList { QStringLiteral("Office") });
    EXPECT_TRUE(f.prefs->ok());
    EXPECT_EQ(f.session->header.preferences, QStringLiteral("tnlxma")) << "h_Conf untouched";
    EXPECT_TRUE(f.app.screenTag.isEmpty());
    EXPECT_EQ(f.app.printerName, QStringLiteral("Lab"));
    const app::settings::Values written = app::settings::readValues(f.app.settingsFile);
    EXPECT_EQ(written.dateFormat, QStringLiteral("yy-MM-dd"));
    EXPECT_EQ(written.printer, QStringLiteral("Lab"));
    EXPECT_EQ(written.language, QStringLiteral("EN"));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
}

TEST(Preferences, ProjectChoicesGoIntoTheHeaderWithTheirRules)
{
    PrefsFixture f;
    f.openProject();
    f.prefs->show();
    const Preferences::View& v = f.prefs->view();
    ASSERT_TRUE(v.projectShown);
    EXPECT_EQ(v.flags, readProjectFlags(QStringLiteral("TNLXma")));
    EXPECT_EQ(v.budgetDate, store::dateOfDayNumber(f.session->header.budgetRateDate));

    f.prefs->setFlag(AmountTwice, false);
    f.prefs->setFlag(PrintNow, false);
    f.prefs->setFlag(PrintLater, false);
    f.prefs->setFlag(PrintNever, false);
    f.prefs->setFlag(SubAccountBooking, true);
    f.prefs->leavePrintGroup();
    EXPECT_TRUE(f.prefs->view().flags[PrintNever]);
    f.prefs->setBudgetDate(QDate(2023, 5, 1));
    f.prefs->leaveBudgetDate();
    EXPECT_EQ(f.prefs->view().budgetDate, f.startDate);

    // OK applies both rules again, whatever the focus did
    f.prefs->setFlag(PrintNever, false);
    f.prefs->setBudgetDate(QDate(2020, 1, 1));
    EXPECT_TRUE(f.prefs->ok());
    EXPECT_EQ(f.session->header.preferences, QStringLiteral("tnlXmA"));
    EXPECT_EQ(f.session->header.budgetRateDate, store::dayNumber(f.startDate));

    // written with the header when the project closes
    f.session->CloseProject();
    const store::ProjectHeader header = store::readHeader(f.project, f.app.today);
    EXPECT_EQ(header.preferences, QStringLiteral("tnlXmA"));
    EXPECT_EQ(header.budgetRateDate, store::dayNumber(f.startDate));
}

TEST(Preferences, ALanguageSwitchKeepsTheProjectAndTheUserWithoutALogin)
{
    PrefsFixture f;
    f.openProject(4);
    QStringList heard;
    const int id = translation::addLanguageListener([&](const QString& code) {
        heard << code + (f.session->isOpen() ? QStringLiteral(" open") : QStringLiteral(" closed"));
    });
    f.prefs->show();
    f.prefs->selectLanguage(1);
    f.prefs->setFlag(ReverseColumns, true);
    EXPECT_TRUE(f.prefs->ok());
    translation::removeLanguageListener(id);

    EXPECT_EQ(heard, QStringList { QStringLiteral("DE closed") }) << "windows retranslate while it is closed";
    EXPECT_EQ(f.logins, 0);
    EXPECT_TRUE(f.session->isOpen());
    EXPECT_EQ(f.app.projectName, QStringLiteral("Demo"));
    EXPECT_EQ(f.app.userLevel, 4);
    EXPECT_EQ(f.app.languageCode, QStringLiteral("DE"));
    EXPECT_EQ(translation::currentLanguage(), QStringLiteral("DE"));
    EXPECT_EQ(kyo::tr("Year"), QStringLiteral("Jahr"));
    EXPECT_EQ(f.session->header.preferences, QStringLiteral("TNLXMa")) << "the choices reach the reopened project";
    EXPECT_EQ(app::settings::readValues(f.app.settingsFile).language, QStringLiteral("DE"));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
}

TEST(Preferences, TheLanguageStaysWhenNoLineIsChosenOrTheLineIsTheSame)
{
    PrefsFixture f;
    int heard = 0;
    const int id = translation::addLanguageListener([&](const QString&) { ++heard; });
    f.prefs->show();
    EXPECT_TRUE(f.prefs->ok());
    f.app.languageLines.clear();
    f.prefs->show();
    EXPECT_EQ(f.prefs->view().language, -1);
    EXPECT_TRUE(f.prefs->ok());
    translation::removeLanguageListener(id);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(f.app.languageCode, QStringLiteral("EN"));
}

TEST(Preferences, ASettingsFileThatCannotBeWrittenIsReported)
{
    PrefsFixture f;
    f.dialogs.acceptPlainBoxes(true);
    f.app.settingsFile = f.root.path() + QStringLiteral("/missing/folder/Kyo.ini");
    int applied = 0;
    const int id = addPreferencesListener([&] { ++applied; });
    f.prefs->show();
    EXPECT_FALSE(f.prefs->ok());
    removePreferencesListener(id);
    ASSERT_EQ(f.dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(f.dialogs.messageTexts()[0].startsWith(QStringLiteral("The settings could not be written: ")));
    EXPECT_EQ(applied, 1) << "what changed is in effect all the same";
}

} // namespace
