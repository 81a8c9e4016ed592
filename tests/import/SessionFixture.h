#pragma once

#include "support/ListedProject.h"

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
    // the print queue: what the import printed from
    struct RecordingQueue : app::PrintQueue {
        QStringList& printed;
        explicit RecordingQueue(QStringList& to) : printed(to) {}
        void printQueueFrom(const QString& first) override { printed << first; }
    };
    QStringList printedFrom;
    RecordingQueue printQueue { printedFrom };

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
        listProject(app, root.path(), QStringLiteral("Target"), target, QDate(2025, 2, 10));
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        currencies = currenciesLoadedAtOpening(*dm, *session);
        import::registerImportRecovery(session->recovery);
        logic = std::make_unique<import::ImportSession>(
            import::ImportContext { app, *dm, *session, *currencies, dialogs, printQueue });
    }
    ~SessionFixture()
    {
        logic.reset();
        if (session->isOpen())
            session->CloseProject();
    }
    bool open() { return openLoggedIn(app, *session, dialogs, QStringLiteral("Target")); }
    int targetVouchers() const { return static_cast<int>(readTable(target + QStringLiteral("KyoVou.dbf")).size()); }
};

} // namespace kyo::test
