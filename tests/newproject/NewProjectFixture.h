#pragma once

#include "support/ListedProject.h"

#include "ProjectFixture.h"
#include "support/ScriptedDialogs.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "currency/Currencies.h"
#include "newproject/NewProject.h"
#include "newproject/ProjectMaking.h"
#include "store/ProjectHeader.h"
#include "store/ProjectList.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"
#include "users/UserEntry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace kyo::test
{

// A project "Src" to copy: a complete sample project whose chart and
// vouchers are replaced by a few of the test's own, so the balances the copy
// must carry are known here. Its period is January 2025 (one month), open.
// The transfer account 100000 ends it at -150.00: 40.00 debited in December
// (archived) and 110.00 in January; 600000 takes the credits.
struct CopySource {
    static void write(const QString& folder)
    {
        sample::SampleOptions options;
        options.vouchers = 20;
        sample::writeSampleProject(folder, options);
        writeAccounts(folder + QStringLiteral("KyoAcc.dbf"),
            { { "0", "S", "000000", "" }, { "0", "T", "100000", "", "Bank", "" }, { "0", "T", "110000", "" },
                { "0", "I", "400000", "", "Sales" }, { "0", "I", "410000", "", "Other income" },
                { "0", "E", "600000", "" }, { "1", "S", "000000", "" }, { "1", "T", "100000", "" } });
        writeTable(folder + QStringLiteral("KyoVob.dbf"), store::voucherLayout(), { voucher(1, QDate(2024, 12, 5), 40.0) });
        writeTable(folder + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), { voucher(2, QDate(2025, 1, 7), 110.0) });
        store::ProjectHeader header = store::readHeader(folder, QDate(2025, 1, 20));
        header.title = QStringLiteral("SOURCE LTD");
        header.projectCode = QStringLiteral("SRC");
        header.monthsPerPeriod = 1;
        header.closed = false;
        header.workingDate = store::dayNumber(QDate(2025, 1, 15));
        header.setupState = 1;
        store::writeHeader(folder, header);
    }
    static Row voucher(int number, QDate date, double amount)
    {
        using namespace store::VoucherField;
        Row row = voucherRow(QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')), date, amount);
        row[VOUA0D] = QStringLiteral("100000");
        row[VOUA0C] = QStringLiteral("600000");
        row[VOUA1D] = QStringLiteral("100000");
        return row;
    }
};

inline QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The program as an opening sees it, over a Kyo.ini of its own: the
// sessions hooks complete a new project through the logic of the window,
// define a first user "ANNA" and log her in.
struct NewProjectFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    platform::ScriptedTones tones;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<currency::Currencies> currencies;
    std::unique_ptr<newproject::NewProject> logic;
    QString source; // the project to copy, ending with '/'
    // what the completion types before OK
    std::function<void(newproject::NewProject&)> completing = [](newproject::NewProject& n) {
        n.title = QStringLiteral("NEW LTD");
        n.code = QStringLiteral("NEW");
        n.currency = QStringLiteral("EUR");
    };
    int completions = 0;

    // inMemory: on a memory file system where there is one, for the kill
    // loops, which would otherwise wait for the disk at every flush
    explicit NewProjectFixture(QDate today = QDate(2025, 1, 20), bool inMemory = false)
        : root(inMemory && QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/kyo-new-XXXXXX")
                                                                              : QString())
    {
        source = root.path() + QStringLiteral("/Src/");
        CopySource::write(source);
        listProject(app, root.path(), QStringLiteral("Src"), source, today);
        dm = std::make_unique<store::TDM1>(app, dialogs);
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        currencies = currenciesLoadedAtOpening(*dm, *session);
        newproject::registerNewProjectRecovery(session->recovery, app.today);
        logic = std::make_unique<newproject::NewProject>(context());
        session->hooks.completeNewProject = [this] {
            ++completions;
            logic->start(newproject::NewProject::Complete);
            completing(*logic);
            return logic->accept() == newproject::NewProject::Outcome::CloseWithOk;
        };
        session->hooks.defineFirstUsers = [this] {
            session->header.users[0] = *users::storedEntry(QStringLiteral("ANNA"), 5, QStringLiteral("secret"),
                session->header.title);
        };
        session->hooks.login = [this] {
            const bool admitted = users::checkPassword(session->header.users[0], QStringLiteral("secret"),
                                      session->header.title)
                != users::PasswordCheck::Refused;
            if (admitted)
                app.userLevel = 5;
            return admitted;
        };
    }
    ~NewProjectFixture()
    {
        if (session->isOpen())
            session->CloseProject();
    }
    // The window's context over this program: a calculation over the open
    // project with every rate 1, run unseen.
    struct UnitRateJobs : periods::BalanceJobs {
        explicit UnitRateJobs(NewProjectFixture& f) : f_(f) {}
        periods::BalanceJob jobFor(const definition::ReportDefinition& definition) const override
        {
            periods::BalanceJob job;
            job.projectFolder = f_.app.projectFolder;
            job.programFolder = f_.app.programFolder;
            job.select(definition);
            job.seriesCount = f_.dm->state.seriesCount;
            job.rate = [](QStringView, QDate) { return 1.0; };
            job.today = f_.app.today;
            return job;
        }
        NewProjectFixture& f_;
    };
    UnitRateJobs unitRateJobs { *this };
    periods::DirectBalances balances;
    newproject::NewProjectContext context() { return { app, *session, dialogs, tones, unitRateJobs, balances }; }
    QString folder(const char* name) const { return root.path() + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1Char('/'); }
    bool openSource()
    {
        app.projectName = QStringLiteral("Src");
        app.userLevel = 14;
        dialogs.acceptPlainBoxes(true);
        const bool opened = session->OpenProject();
        EXPECT_TRUE(opened) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        dialogs.acceptPlainBoxes(false);
        return opened;
    }
    store::ProjectList list() const { return store::ProjectList::read(app.settingsFile); }
};

// Every live record of a table by one field's trimmed text.
inline std::map<QString, Row> rowsBy(const QString& path, int field)
{
    std::map<QString, Row> out;
    for (const Row& r : readTable(path))
        out[r[static_cast<size_t>(field)].toString().trimmed() + (field == store::AccountField::ACCCOD
                                                                     ? QLatin1Char(':') + r[store::AccountField::ACCSER].toString()
                                                                     : QString())] = r;
    return out;
}

} // namespace kyo::test
