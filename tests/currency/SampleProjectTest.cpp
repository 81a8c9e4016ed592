#include "tools/sample/SampleProject.h"
#include "core/AppState.h"
#include "currency/Currencies.h"
#include "currency/CurrencyEditor.h"
#include "currency/CurrencyHold.h"
#include "currency/CurrencyHooks.h"
#include "currency/CurrencyRules.h"
#include "engine/FolderPath.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;
using currency::CurrencyEditor;
using namespace store::CurrencyField;

namespace
{

// The sample project opened as the program opens it, with the currency
// subsystem's hooks.
struct SampleFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    platform::ScriptedTones tones;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<currency::Currencies> cur;
    std::unique_ptr<currency::CurrencyRules> rules;
    std::unique_ptr<CurrencyEditor> editor;
    QString project;

    SampleFixture()
    {
        project = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions options;
        options.vouchers = 300;
        sample::writeSampleProject(project, options);
        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR "/");
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 12, 24);
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Prjs]\r\nDemo=") + project.toUtf8() + "\r\n");
        ini.close();
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        cur = std::make_unique<currency::Currencies>(dm->TblCur, session->header.currency);
        rules = std::make_unique<currency::CurrencyRules>(*dm, *cur, dialogs, tones);
        editor = std::make_unique<CurrencyEditor>(*dm, *cur, *rules, dialogs, tones);
        currency::connectProjectHooks(session->hooks, *cur, dialogs);
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
    }
};

} // namespace

TEST(SampleProject, OpeningLoadsTheCurrenciesAndClosingForgetsThem)
{
    SampleFixture f;
    ASSERT_TRUE(f.session->OpenProject()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.cur->packed(), QStringLiteral("EUR2USD2JPY0"));
    EXPECT_EQ(f.cur->StartDate, QDate(2024, 1, 1));
    EXPECT_EQ(f.session->startDate, f.cur->StartDate);
    EXPECT_GE(f.cur->indexOf(f.session->header.currency), 0);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"EUR", QDate(2025, 3, 1)), 1.0);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", QDate(2023, 1, 1)), 0.92);
    f.session->CloseProject();
    EXPECT_EQ(f.cur->CurCount(), 0);
}

TEST(SampleProject, BothModesOfTheWindowWorkOnTheSampleProject)
{
    SampleFixture f;
    ASSERT_TRUE(f.session->OpenProject());
    const QString table = engine::FolderPath::resolve(f.project, QStringLiteral("KyoCur.dbf"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Rates: a new USD rate after the last one, kept by OK
    ASSERT_TRUE(f.editor->activate(CurrencyEditor::Mode::Rates));
    // the working copy lives in this copy's scratch folder, not beside the table
    EXPECT_FALSE(QFileInfo::exists(f.project + QStringLiteral("NixA1.dbf")));
    EXPECT_TRUE(QFileInfo::exists(engine::FolderPath::resolve(f.project, QStringLiteral("NixA1.dbf"))));
    f.editor->selectCurrency(QStringLiteral("USD"));
    const QDate next = f.rules->state.NextDate;
    f.editor->insertRateRow();
    f.dm->dsCur.setFieldValue(CURDAT, next.addDays(30));
    f.dm->dsCur.setFieldValue(CURRAT, 0.97);
    f.dm->TblCur.post();
    EXPECT_EQ(f.tones.refusals(), 0);
    f.editor->confirm();
    ASSERT_TRUE(f.editor->mayClose());
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", next.addDays(30)), 0.97);
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", next.addDays(29)), f.cur->CurRate(u"USD", next.addDays(-1)));

    // Currencies: a new currency, then Cancel with a rate changed restores the table of this opening
    ASSERT_TRUE(f.editor->activate(CurrencyEditor::Mode::Currencies));
    f.editor->selectCurrency(QStringLiteral("---"));
    f.editor->leaveName(QStringLiteral("CHF"));
    EXPECT_EQ(f.editor->view().items, QStringList({ "EUR", "USD", "JPY", "CHF", "---" }));
    f.editor->selectCurrency(QStringLiteral("JPY"));
    f.editor->leaveDecimals(QStringLiteral("2"));
    f.dialogs.answer(platform::Answer::Yes);
    ASSERT_TRUE(f.editor->mayClose());
    EXPECT_EQ(f.cur->packed(), QStringLiteral("EUR2USD2JPY0"));
    EXPECT_DOUBLE_EQ(f.cur->CurRate(u"USD", next.addDays(30)), 0.97);

    // Currencies again: adding alone is kept by Cancel
    ASSERT_TRUE(f.editor->activate(CurrencyEditor::Mode::Currencies));
    f.editor->selectCurrency(QStringLiteral("---"));
    f.editor->leaveName(QStringLiteral("CHF"));
    ASSERT_TRUE(f.editor->mayClose());
    EXPECT_EQ(f.cur->packed(), QStringLiteral("EUR2USD2JPY0CHF0"));
    EXPECT_EQ(f.dialogs.pendingAnswers(), 0);
    f.session->CloseProject();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NE(file.readAll(), before);
}
