#include "periods/BalanceRun.h"

#include "core/HelpContexts.h"
#include "core/Translation.h"

namespace kyo::periods
{

jobs::JobRequest balanceRequest()
{
    jobs::JobRequest request;
    request.title = kyo::tr(N_("Calculating Balances"));
    request.name = QStringLiteral("TFrmBal");
    request.helpContext = app::help::kBalanceCalculation;
    request.lineNames = { QStringLiteral("LblDat"), QStringLiteral("LblCur"), QStringLiteral("LblRec") };
    return request;
}

namespace
{

// The lines the window shows, as the display steps leave them.
struct Lines {
    QString date;
    QString currency;
    bool currencyShown = false;
    QString voucher;
    double fraction = 0;

    QString text() const
    {
        return date + QLatin1Char('\n') + (currencyShown ? currency : QString()) + QLatin1Char('\n') + voucher;
    }
};

// "n / count" of the voucher step as a share.
double share(const QString& counter)
{
    const qsizetype slash = counter.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return 0;
    const double done = counter.left(slash).trimmed().toDouble();
    const double count = counter.mid(slash + 1).trimmed().toDouble();
    return count > 0 ? std::min(1.0, done / count) : 1.0;
}

} // namespace

BalanceResult calculateBalances(jobs::JobControl& control, BalanceJob job)
{
    Lines lines;
    std::function<void(DisplayStep, const QString&)> before = std::move(job.display);
    job.display = [&lines, &control, &before](DisplayStep step, const QString& text) {
        if (before)
            before(step, text);
        switch (step) {
        case DisplayStep::Date:
            lines.date = kyo::tr(N_("Date")) + QStringLiteral(" = ") + text;
            break;
        case DisplayStep::Currency:
            lines.currency = kyo::tr(N_("Converting to ")) + text;
            break;
        case DisplayStep::CurrencyShown:
            lines.currencyShown = text == QLatin1String("C");
            break;
        case DisplayStep::Voucher:
            lines.voucher = kyo::tr(N_("Processing voucher ")) + text;
            lines.fraction = share(text);
            break;
        case DisplayStep::Finished:
            lines.fraction = 1;
            break;
        }
        control.report(lines.fraction, lines.text());
    };
    job.stop = control.stopFlag();
    return calculateBalances(job);
}

BalanceResult runBalanceJob(jobs::JobRunner& runner, const BalanceJob& job)
{
    BalanceResult result;
    const jobs::Outcome outcome = runner.run(balanceRequest(), [&](jobs::JobControl& control) {
        result = calculateBalances(control, job);
        if (!result.error.isEmpty())
            throw jobs::Failure(result.error);
        if (result.outcome != Completed)
            throw jobs::Stopped();
    });
    if (!outcome.finished()) {
        result.outcome = Cancelled;
        result.error = outcome.error;
    }
    return result;
}

} // namespace kyo::periods
