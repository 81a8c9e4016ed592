#pragma once

#include "ProjectFixture.h"

#include "accounts/SeriesEditor.h"
#include "core/AppState.h"
#include "engine/EngineError.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace kyo::test
{

// A project opened the way the program opens one, by a user already logged
// in, with the series editor's logic on it. The sample project gives the
// currencies (EUR, USD, JPY), lists and header; a test may bring its own
// chart and vouchers.
struct ProjectFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    platform::ScriptedTones tones;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<accounts::SeriesEditor> editor;
    QString project;

    struct Options {
        int vouchers = 60;
        const std::vector<AccountRow>* chart = nullptr;
        const std::vector<Row>* current = nullptr; // KyoVou
        const std::vector<Row>* archive = nullptr; // KyoVob
    };

    ProjectFixture()
        : ProjectFixture(Options {})
    {
    }

    explicit ProjectFixture(const Options& options)
    {
        project = root.path() + QStringLiteral("/Demo/");
        sample::SampleOptions sampleOptions;
        sampleOptions.vouchers = options.vouchers;
        sample::writeSampleProject(project, sampleOptions);
        if (options.chart)
            writeAccounts(project + QStringLiteral("KyoAcc.dbf"), *options.chart);
        if (options.current)
            writeTable(project + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), *options.current);
        if (options.archive)
            writeTable(project + QStringLiteral("KyoVob.dbf"), store::voucherLayout(), *options.archive);

        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 12, 24);
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Prjs]\r\nDemo=") + project.toUtf8() + "\r\n");
        ini.close();
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
        dialogs.acceptPlainBoxes(true);
        const bool opened = session->OpenProject();
        EXPECT_TRUE(opened) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        editor = std::make_unique<accounts::SeriesEditor>(
            accounts::SeriesEditorServices { *dm, *session, dialogs, tones });
    }

    ~ProjectFixture()
    {
        editor.reset();
        if (session && session->isOpen())
            session->CloseProject();
    }

    // Opens the editor on a series as Setup > Accounts does.
    bool openEditor(int series)
    {
        if (!accounts::ReopenAccountsExclusive(*dm))
            return false;
        return editor->open(series);
    }

    // The grid's cursor on the account with the code.
    bool goTo(const QString& code) { return dm->TblAc1.locate(QStringLiteral("ACCCOD"), { engine::Value(code) }); }

    // An edit of one field through the grid's data source, as a cell edit.
    void set(int field, const engine::Value& value) { dm->dsAc1.setFieldValue(field, value); }

    QString text(int field) const
    {
        QString t = dm->TblAc1.value(field).toString();
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    }

    QString lastMessage() const
    {
        const QStringList texts = dialogs.messageTexts();
        return texts.isEmpty() ? QString() : texts.last();
    }
};

} // namespace kyo::test
