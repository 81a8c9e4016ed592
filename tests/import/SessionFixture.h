#pragma once

// Two sample projects: the target opened as the program opens it, with the
// import's logic over it, and a source beside it.

#include "ImportFixture.h"

#include "core/AppState.h"
#include "currency/Currencies.h"
#include "import/ImportSession.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "support/ScriptedDialogs.h"
#include "tools/sample/SampleProject.h"

#include <QTemporaryDir>

namespace kyo::test
{

struct SessionFixture {
    QTemporaryDir root;
    QString target;
    QString source;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<currency::Currencies> currencies;
    std::unique_ptr<import::ImportSession> logic;
    QStringList printedFrom;

    explicit SessionFixture(int sourceVouchers = 40)
    {
        target = root.path() + QStringLiteral("/Target/");
        source = root.path() + QStringLiteral("/Source/");
        sample::SampleOptions options;
        options.vouchers = 30;
        sample::writeSampleProject(target, options);
        options.vouchers = sourceVouchers;
        options.seed = 7;
        sample::writeSampleProject(source, options);
        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2025, 2, 10);
        app.dateFormats = app::deriveDateFormats(QStringLiteral("dd/MM/yyyy"));
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Prjs]\r\nTarget=") + target.toUtf8() + "\r\n");
        ini.close();
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        currencies = std::make_unique<currency::Currencies>(dm->TblCur, session->header.currency);
        session->hooks.loadCurrencies = [this] {
            currencies->LoadCurList();
            return currencies->StartDate;
        };
        import::registerImportRecovery(session->recovery);
        logic = std::make_unique<import::ImportSession>(import::ImportContext { app, *dm, *session, *currencies, dialogs,
            [this](const QString& first) { printedFrom << first; } });
    }
    ~SessionFixture()
    {
        logic.reset();
        if (session->isOpen())
            session->CloseProject();
    }
    bool open()
    {
        app.projectName = QStringLiteral("Target");
        app.userLevel = 14;
        dialogs.acceptPlainBoxes(true);
        const bool opened = session->OpenProject();
        EXPECT_TRUE(opened) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        dialogs.acceptPlainBoxes(false);
        return opened;
    }
    int targetVouchers() const { return static_cast<int>(readTable(target + QStringLiteral("KyoVou.dbf")).size()); }
};

} // namespace kyo::test
