#include "periods/PeriodStep.h"
#include "core/HelpContexts.h"

#include <QScopeGuard>
#include <memory>
#include <optional>

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/Periods.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "periods/BalanceRun.h"
#include "periods/PeriodMove.h"
#include "core/Dialogs.h"
#include "store/ProjectFiles.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"

namespace kyo::periods
{

using kyo::tr;

namespace
{

int printQueueCount(store::TDM1& dm)
{
    // counted on a cursor of its own: an open TblVpr would stand in the way
    // of the queue's own exclusive opens
    engine::Table queue;
    queue.setFolder(dm.TblVpr.folder());
    queue.setFileName(dm.TblVpr.fileName());
    queue.open();
    return queue.recordCount();
}

QString anotherUser()
{
    return tr(N_("Another user is editing")) + QStringLiteral(" TblVou \r\n") + tr(N_("Try later"));
}

} // namespace

BalanceJob PeriodStepper::jobFor(const definition::ReportDefinition& definition) const
{
    BalanceJob job;
    job.projectFolder = c_.app.projectFolder;
    job.programFolder = c_.app.programFolder;
    job.accountsPath = c_.dm.TblAcc.path();
    job.select(definition);
    job.seriesCount = c_.dm.state.seriesCount;
    job.currencyCount = c_.currencies.CurCount();
    app::CurrencyService& currencies = c_.currencies;
    job.rate = [&currencies](QStringView code, QDate date) { return currencies.CurRate(code, date); };
    job.budgetDate = store::dateOfDayNumber(c_.session.header.budgetRateDate);
    job.today = c_.app.today;
    job.dateFormat = c_.app.dateFormats.shortFormat;
    return job;
}

BalanceResult PeriodStepper::run(BalanceJob& job)
{
    BalanceResult result = c_.balances.runBalances(job);
    if (!result.error.isEmpty() && !c_.balances.showsErrors())
        c_.dialogs.error(result.error);
    return result;
}

void PeriodStepper::PeriodStep()
{
    store::ProjectSession& session = c_.session;
    store::ProjectHeader& header = session.header;
    const bool closed = header.closed;
    // every box of the step shows the page of closing or of opening on F1
    const int helpContext = closed ? app::help::kPeriodOpen : app::help::kPeriodClose;
    const QDate first = session.period.firstDay;
    const QDate last = session.period.lastDay;
    const QDate next = last.addDays(1);

    QString blocking;
    QString prefix;
    try {
        const int queued = printQueueCount(c_.dm);
        if (!closed && queued > 0)
            blocking = QString::asprintf(tr(N_("There are still %d vouchers to be printed")).toUtf8().constData(), queued);
    } catch (const engine::EngineError& e) {
        c_.dialogs.engineError(e, {}, helpContext);
        return;
    }
    const QDate from = closed ? next : first;
    const QDate until = next;
    if (c_.app.today < next) {
        if (closed)
            blocking = tr(N_("Can NOT open period before ")) + app::formatDate(next, c_.app.dateFormats.longFormat);
        else
            prefix = tr(N_("WARNING: The current period is not finished!")) + QStringLiteral("\n\r");
    }
    if (!blocking.isEmpty()) {
        c_.dialogs.warning(blocking, helpContext);
        return;
    }
    QString question;
    if (!closed)
        question = prefix + tr(N_("Did you enter all vouchers?"));
    else if (header.setupState != 0)
        question = tr(N_("Have you finished the Setup?"));
    else
        question = tr(N_("Have you done the reports?"));
    if (!c_.dialogs.confirm(question, helpContext))
        return;

    // the balances of every series in each account's own currency, over the
    // window the definition's date kind gives
    session.reportDefinition = session.reportDefinition.balanceRun(from, until);

    // The voucher cursor the opening closes comes back however the step
    // ends, once the hold below is gone (it is declared after, so it goes first).
    const bool vouchersWereOpen = c_.dm.TblVou.isOpen();
    const auto reopenVouchers = qScopeGuard([this, closed, vouchersWereOpen, helpContext] {
        if (!closed || !vouchersWereOpen || c_.dm.TblVou.isOpen())
            return;
        try {
            c_.dm.TblVou.open();
        } catch (const engine::EngineError& e) {
            c_.dialogs.engineError(e, {}, helpContext);
        }
    });
    // Opening holds both voucher tables from here to the end of the move, so
    // the vouchers counted are the vouchers moved.
    VoucherHold hold;
    if (closed) {
        c_.dm.TblVou.close();
        c_.dm.TblVo1.close();
        c_.dm.QryVou.close();
        try {
            hold = holdVoucherTables(c_.app.projectFolder);
        } catch (const engine::EngineError&) {
            c_.dialogs.warning(anotherUser(), helpContext);
            return;
        }
    }

    app::PeriodScheme scheme;
    scheme.monthsPerPeriod = header.monthsPerPeriod;
    scheme.startDate = session.startDate;
    scheme.yearFirst = c_.app.dateFormats.yearFirst();
    PeriodHeaderChange change;
    if (!closed) {
        change.closed = true;
        change.workingDate = store::dayNumber(last);
        change.periodName = session.period.name;
    } else {
        change.closed = false;
        change.workingDate = store::dayNumber(next);
        change.clearSetup = true;
        change.periodName = app::PeriodName(next, scheme);
    }
    const QString accounts = c_.dm.TblAcc.path();

    // Opening grows the archive while the balances are calculated: the move
    // is recorded first, the vouchers start for the archive once the
    // calculation has counted its records, and a cancelled or failed
    // calculation undoes it.
    std::unique_ptr<PeriodOpening> opening;
    if (closed) {
        try {
            opening = std::make_unique<PeriodOpening>(c_.app.projectFolder, accounts, change, hold);
        } catch (const engine::EngineError& e) {
            c_.dialogs.engineError(e, {}, helpContext);
            return;
        }
    }
    BalanceJob job = jobFor(session.reportDefinition);
    job.from = from;
    job.until = until;
    job.writeAccounts = false;
    job.gatherVouchers = false; // nothing reads the scratch vouchers of a period step
    if (opening)
        job.sourcesOpened = [&opening] { opening->start(); };

    // The calculation and the move as one job behind "Calculating Balances":
    // Cancel ends the calculation (the opening, unfinished, is undone as it
    // goes); once the move begins it runs to its end, so the step is whole
    // or not made. The accounts cursor stays closed meanwhile.
    c_.dm.TblAcc.close();
    BalanceResult result;
    std::optional<engine::EngineError> moveFailure;
    const jobs::Outcome outcome = c_.dialogs.jobRunner().run(balanceRequest(), [&](jobs::JobControl& control) {
        result = calculateBalances(control, job);
        if (!result.error.isEmpty())
            throw jobs::Failure(result.error);
        if (result.outcome != Completed)
            throw jobs::Stopped();
        try {
            if (!closed)
                closePeriodWhole(c_.app.projectFolder, accounts, result.accounts, change);
            else
                opening->finish(result.accounts);
        } catch (const engine::EngineError& e) {
            moveFailure = e;
        }
    });
    if (!outcome.finished() || moveFailure) {
        opening.reset();
        hold = VoucherHold();
        reopenAccounts();
        if (moveFailure)
            c_.dialogs.engineError(*moveFailure, {}, helpContext);
        else if (outcome.failed())
            c_.dialogs.error(outcome.error, helpContext);
        return;
    }
    if (!closed) {
        header.closed = true;
        header.workingDate = change.workingDate;
        session.period.workingDate = last;
    } else {
        opening.reset();
        hold = VoucherHold();
        header.closed = false;
        header.workingDate = change.workingDate;
        header.setupState = 0;
        session.period.name = change.periodName;
        session.period.firstDay = next;
        session.period.workingDate = next;
        session.period.lastDay = app::lastDayOfPeriod(next, scheme);
    }
    reopenAccounts();
    session.WriteHeader();
}

void PeriodStepper::reopenAccounts()
{
    try {
        c_.dm.TblAcc.open();
    } catch (const engine::EngineError& e) {
        c_.dialogs.engineError(e);
    }
}

void registerPeriodRecovery(store::ProjectSession& session, app::AppState& app)
{
    // the opening recovers before it reads the header, so the handler only
    // puts the project's files right
    const auto handler = [&app](const store::PendingRecord& record) { return recoverPeriodMove(record, app.today); };
    session.recovery.add(QString::fromLatin1(kClosingKind), handler);
    session.recovery.add(QString::fromLatin1(kOpeningKind), handler);
}

} // namespace kyo::periods
