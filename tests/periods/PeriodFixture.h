#pragma once

#include "support/ListedProject.h"

#include "MoveFixture.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "currency/Currencies.h"
#include "periods/PeriodStep.h"
#include "support/FakeServices.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include <QTemporaryDir>
#include <memory>

namespace kyo::test
{

// The move project inside a complete sample project, opened as the program
// opens one, with the period step on it.
struct PeriodFixture {
    QTemporaryDir root;
    QString project;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<currency::Currencies> currencies;
    std::unique_ptr<periods::PeriodStepper> stepper;
    // the calculation as the program's window runs it (which shows any
    // failure itself); a test may answer in its place
    test::FakeBalances balances;

    // shown: the dialogs the period step talks through (the scripted ones
    // unless given; the opening always answers through the scripted ones)
    PeriodFixture(bool closed, QDate today, int queued = 0, platform::Dialogs* shown = nullptr)
    {
        platform::Dialogs& talk = shown ? *shown : static_cast<platform::Dialogs&>(dialogs);
        project = root.path() + QStringLiteral("/Move/");
        sample::SampleOptions options;
        options.vouchers = 20;
        sample::writeSampleProject(project, options);
        MoveProject::write(project, closed);
        std::vector<Row> queue;
        for (int i = 0; i < queued; ++i)
            queue.push_back({ QStringLiteral("00041") });
        writeTable(project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(), queue);
        listProject(app, root.path(), QStringLiteral("Move"), project, today);
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        currencies = currenciesLoadedAtOpening(*dm, *session);
        periods::registerPeriodRecovery(*session, app);
        balances.shows = true;
        stepper = std::make_unique<periods::PeriodStepper>(
            periods::PeriodContext { app, *dm, *session, talk, *currencies, balances });
    }
    ~PeriodFixture()
    {
        if (session->isOpen())
            session->CloseProject();
    }
    bool open() { return openLoggedIn(app, *session, dialogs, QStringLiteral("Move")); }
    std::vector<QByteArray> hashes() const
    {
        std::vector<QByteArray> out;
        for (const char* name : { "KyoAcc.dbf", "KyoVou.dbf", "KyoVob.dbf", "KyoMem.ini" })
            out.push_back(fileHash(project + QString::fromLatin1(name)));
        return out;
    }
};

} // namespace kyo::test
