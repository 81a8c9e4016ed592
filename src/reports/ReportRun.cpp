#include "reports/ReportRun.h"
#include "core/Job.h"
#include "core/HelpContexts.h"
#include "core/EngineMessages.h"
#include "core/DateFormats.h"

#include "core/AppState.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "core/Dialogs.h"
#include "reportengine/PreparedReport.h"
#include "reports/PredefinedReports.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"

#include <algorithm>

namespace kyo::reports {

namespace {

const QString& families()
{
    static const QString letters = QStringLiteral("VBSALOECQP");
    return letters;
}

// Binds the accounts cursor to the project's accounts when it goes out of
// scope, however the run ends.
class AccountsCursorReset {
public:
    explicit AccountsCursorReset(ReportRun& run) : run_(run) {}
    ~AccountsCursorReset()
    {
        try {
            run_.ResetAccCursor();
        } catch (const engine::EngineError&) {
            // the run has already reported its own failure
        }
    }

private:
    ReportRun& run_;
};

} // namespace

ReportRun::ReportRun(RunContext context, RunServices services, ReportBuilders builders)
    : ctx_(context), services_(services), builders_(std::move(builders))
{
}

ReportRun::~ReportRun() = default;

QString ReportRun::ReportTitle(QChar family)
{
    switch (family.unicode()) {
    case u'V':
        return kyo::tr(N_("Vouchers"));
    case u'B':
        return kyo::tr(N_("Books"));
    case u'S':
        return kyo::tr(N_("Summary"));
    case u'A':
        return kyo::tr(N_("Analytical"));
    case u'L':
        return kyo::tr(N_("Balances"));
    case u'O':
        return kyo::tr(N_("Operational"));
    case u'E':
        return kyo::tr(N_("Special"));
    case u'C':
        return kyo::tr(N_("Crosstab"));
    case u'Q':
        return kyo::tr(N_("Cheques"));
    case u'P':
        return kyo::tr(N_("Predefined"));
    default:
        return QStringLiteral("--");
    }
}

QString ReportRun::PeriodText() const
{
    const ReportDefinition& d = def();
    QString text = kyo::tr(N_("over period "));
    const QChar kind = d.period.kind;
    if (kind == QLatin1Char('C')) {
        text += ctx_.session.period.name;
    } else {
        // the user's date order and separator with the year in full, so a
        // period reads the same in every century
        QString format = ctx_.app.dateFormats.shortFormat;
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        text += app::formatDate(d.period.from.read(ctx_.app.today), format) + kyo::tr(N_(" to "))
            + app::formatDate(d.period.until.read(ctx_.app.today), format);
    }
    if (kind == QLatin1Char('V'))
        text += QStringLiteral(" Val");
    return text;
}

QString ReportRun::PageCountExpr(int pages)
{
    return QLatin1Char('\'') + kyo::tr(N_("Page ")) + QStringLiteral("' + PageNumber + ' / ") + QString::number(pages)
        + QLatin1Char('\'');
}

void ReportRun::FillPeriodVouchers(const QString& condition)
{
    const ReportDefinition& d = def();
    const QString dateField = d.period.kind == QLatin1Char('V') ? QStringLiteral("VouVal") : QStringLiteral("VouDat");
    engine::Query& q = ctx_.dm.QryTmp;
    q.close();
    q.setFolder(ctx_.app.projectFolder);
    // the two statements as a job behind the progress window; a stop between
    // them ends the run (Nix1.dbf is the run's own scratch table)
    std::optional<engine::EngineError> failure;
    const jobs::Outcome outcome = ctx_.dialogs.jobRunner().run(
        { ReportTitle(), QStringLiteral("PrgRpt"), reportHelpTopic(d.family), {}, false }, [&](jobs::JobControl& control) {
            double done = 0;
            for (const char* source : { "KyoVob.dbf", "KyoVou.dbf" }) {
                control.report(done / 2, kyo::tr(N_("Reading the vouchers")));
                control.checkStop();
                done += 1;
                QString sql = QStringLiteral("INSERT INTO Nix1.dbf SELECT * FROM ") + QLatin1String(source) + QStringLiteral(" WHERE ")
                    + dateField + QStringLiteral(">= :dDt1 AND ") + dateField + QStringLiteral("<= :dDt2");
                if (condition.size() > 1)
                    sql += condition;
                try {
                    q.setSql(sql);
                    q.setParam(QStringLiteral("dDt1"), engine::Value(d.period.from.read(ctx_.app.today)));
                    q.setParam(QStringLiteral("dDt2"), engine::Value(d.period.until.read(ctx_.app.today)));
                    q.exec();
                } catch (const engine::EngineError& e) {
                    failure = e; // told on the calling thread, as before
                    return;
                }
            }
        });
    q.close();
    q.clearParams();
    if (failure)
        throw *failure;
    if (outcome.failed())
        throw engine::EngineError(outcome.error);
    if (outcome.stopped())
        throw jobs::Stopped(); // RunReport ends the run without a word
}

void ReportRun::SetFlatHeader(const QString& reportName, const QString& filterText)
{
    const ReportDefinition& d = def();
    reportengine::Report& r = flat_.report();
    const QString currency = CurrencyText();
    const bool severalCurrencies = currencyCount() > 1;
    r.control(QStringLiteral("LblCur")).caption
        = d.family == QLatin1Char('B') && severalCurrencies ? currency : QString();
    r.control(QStringLiteral("LblPrj")).caption = ctx_.session.header.title;
    r.control(QStringLiteral("LblFos")).caption = ctx_.session.header.projectCode;
    r.control(QStringLiteral("LblRep")).caption = reportName;
    r.control(QStringLiteral("LblFlt")).caption
        = (d.family == QLatin1Char('Q') ? kyo::tr(N_("Account ")) : kyo::tr(N_("Filter"))) + QStringLiteral(" : ")
        + filterText;
    r.control(QStringLiteral("LblPer")).caption = PeriodText();
    r.control(QStringLiteral("LblCmp")).caption = ctx_.app.companyName;
    r.control(QStringLiteral("LblDat")).caption = printDate_;
}

QString ReportRun::CurrencyText() const
{
    const ReportDefinition& d = def();
    QString currency;
    switch (d.currencyMode.unicode()) {
    case u'A':
        currency = kyo::tr(N_("Account currencies"));
        break;
    case u'C':
        currency = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + d.currency + kyo::tr(N_(" (Converted)"));
        break;
    case u'S':
        currency = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + d.currency + kyo::tr(N_(" (Selected)"));
        break;
    default:
        currency = kyo::tr(N_("Currency")) + QStringLiteral(" = ") + d.currency;
        break;
    }
    return currency;
}

void ReportRun::fillExportInfo(reportengine::Report& r) const
{
    r.exportInfo.project = QString(ctx_.session.header.title.trimmed() + QLatin1Char(' ')
        + ctx_.session.header.projectCode.trimmed()).trimmed();
    r.exportInfo.period = PeriodText();
    r.exportInfo.currency = CurrencyText();
    r.exportInfo.printDate = printDate_;
}

void ReportRun::ShowFlatReport()
{
    AccountsCursorReset reset(*this);
    reportengine::Report& r = flat_.report();
    const QString caption = kyo::tr(N_("Preview")) + QStringLiteral(" : ") + ReportTitle();
    r.title = ReportTitle();
    const double lineWidth = r.control(QStringLiteral("QLin01")).width;
    reportengine::Control& pages = r.control(QStringLiteral("XprPag"));
    pages.left = lineWidth - pages.width;
    // the period text ends where the page number ends
    reportengine::Control& period = r.control(QStringLiteral("LblPer"));
    period.width = std::max(0.0, lineWidth - period.left);
    flat_.setFamily(def().family);
    if (!flat_.table().isOpen())
        flat_.table().open();
    pages.expression = QStringLiteral("''");
    fillExportInfo(r);
    std::optional<reportengine::PreparedReport> prepared = prepare([&r] { return reportengine::Prepare(r); });
    if (!prepared) {
        flat_.table().close();
        return; // stopped by the user: nothing to show
    }
    pages.expression = PageCountExpr(prepared->pageCount());
    services_.output.helpTopic = reportHelpTopic(def().family);
    if (services_.output.deliver(r, *prepared, caption, outputMode_))
        ++delivered_;
    else if (failure_.isEmpty())
        failure_ = kyo::tr(N_("The report could not be shown."));
    flat_.table().close();
}

int reportHelpTopic(QChar family)
{
    using namespace app::help;
    static const int topics[] = { kVouchersReport, kBooksReport, kSummaries, kSummaries, kSummaries, kSummaries,
        kSpecialReport, kCrosstabReport, kChequesReport, kPredefinedReports };
    const qsizetype at = QStringLiteral("VBSALOECQP").indexOf(family);
    return at >= 0 ? topics[at] : 0;
}

std::optional<reportengine::PreparedReport> prepareReport(platform::Dialogs& dialogs, const QString& title,
    int helpTopic, const std::function<reportengine::PreparedReport()>& make)
{
    std::optional<reportengine::PreparedReport> prepared;
    std::optional<engine::EngineError> failure;
    const jobs::Outcome outcome = dialogs.jobRunner().run({ title, QStringLiteral("PrgRpt"), helpTopic, {}, false },
        [&](jobs::JobControl& control) {
            control.report(-1, kyo::tr(N_("Preparing page %1")).arg(1));
            try {
                prepared.emplace(make());
            } catch (const engine::EngineError& e) {
                failure = e; // told on the calling thread, as before
            }
        });
    if (failure)
        throw *failure;
    if (outcome.failed())
        throw engine::EngineError(outcome.error);
    if (!outcome.finished())
        prepared.reset();
    return prepared;
}

std::optional<reportengine::PreparedReport> ReportRun::prepare(const std::function<reportengine::PreparedReport()>& make)
{
    std::optional<reportengine::PreparedReport> prepared
        = prepareReport(ctx_.dialogs, ReportTitle(), reportHelpTopic(def().family), make);
    if (!prepared)
        stopped_ = true;
    return prepared;
}

bool ReportRun::Deliver(reportengine::Report& report, reportengine::PreparedReport& prepared, const QString& caption)
{
    fillExportInfo(report);
    services_.output.helpTopic = reportHelpTopic(def().family);
    if (services_.output.deliver(report, prepared, caption, outputMode_)) {
        ++delivered_;
        return true;
    }
    if (failure_.isEmpty())
        failure_ = kyo::tr(N_("The report could not be shown."));
    return false;
}

void RowBuffer::appendTo(engine::Table& t)
{
    t.append();
    const int n = std::min<int>(t.fieldCount(), int(values_.size()));
    for (int i = 0; i < n; ++i) {
        if (!values_[std::size_t(i)].isNull())
            t.setValue(i, values_[std::size_t(i)]);
        values_[std::size_t(i)] = engine::Value();
    }
    t.post();
}

void ReportRun::AppendRow()
{
    row_.appendTo(flat_.table());
}

periods::BalanceResult ReportRun::calculateBalances(periods::BalanceJob job)
{
    periods::BalanceResult result = services_.balances.runBalances(std::move(job));
    if (result.outcome != periods::Completed && !result.error.isEmpty() && !services_.balances.showsErrors())
        throw engine::EngineError(result.error);
    return result;
}

int ReportRun::currencyCount() const
{
    return services_.currencies ? services_.currencies->CurCount() : 1;
}

void ReportRun::ResetAccCursor()
{
    engine::Table& acc = ctx_.dm.TblAcc;
    acc.close();
    acc.setFolder(ctx_.app.projectFolder);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.setExclusive(false);
    acc.setFilter({});
    acc.open();
}

void ReportRun::fail(const engine::EngineError& error)
{
    if (failure_.isEmpty())
        failure_ = platform::engineReason(error.message());
    ctx_.dialogs.engineError(error);
}

void ReportRun::fail(const QString& message)
{
    if (failure_.isEmpty())
        failure_ = message;
    ctx_.dialogs.error(message);
}

void ReportRun::StartReport()
{
    if (!families().contains(def().family))
        return;
    int mode = 1;
    if (!services_.definitionWindow.confirm(mode))
        return;
    outputMode_ = mode;
    RunReport();
}

void ReportRun::RunReport()
{
    printDate_ = kyo::tr(N_("Print Date ")) + app::formatDate(ctx_.app.today, ctx_.app.dateFormats.longFormat).trimmed();
    const QChar family = def().family;
    if (family == QLatin1Char('P')) {
        RunPredefined();
        return;
    }
    if (!families().contains(family))
        return;
    const auto builder = builders_.find(family);
    if (builder == builders_.end()) {
        fail(ReportTitle(family) + kyo::tr(N_(": this report is not available yet.")));
        return;
    }
    AccountsCursorReset reset(*this);
    try {
        builder->second(*this);
    } catch (const engine::EngineError& e) {
        flat_.table().close();
        fail(e);
    } catch (const jobs::Stopped&) {
        // the user stopped a step of the run: nothing is shown, a batch ends
        flat_.table().close();
        stopped_ = true;
    }
}

void ReportRun::RunPredefined()
{
    const ReportDefinition batch = def();
    const QString letters = batch.batchLetters();
    const bool automatic = batch.optionSet();
    if (letters.isEmpty())
        return;
    const QChar self = batch.savedUnder;
    const bool outermost = batchesOpen_.empty();
    if (outermost)
        stopped_ = false;
    if (outermost && self.isLetter())
        batchesOpen_.push_back(QString(self.toUpper()));
    for (QChar letter : letters) {
        if (letter.unicode() > u'Z' || letter == QLatin1Char(' '))
            continue;
        std::optional<QString> stored;
        try {
            stored = PredefinedReports::definition(ctx_.dm.TblPre, letter);
        } catch (const engine::EngineError& e) {
            fail(e);
            break;
        }
        const QString text = stored.value_or(QString());
        ReportDefinition entry = ReportDefinition::fromStored(text);
        // a row shorter than the fixed part, or of no family, holds no report
        if (text.size() <= 30 || !families().contains(entry.family)) {
            // the window marks the unusable entry; a window-less run only
            // reads the project
            try {
                if (!ctx_.session.readOnly)
                    PredefinedReports::clearDescription(ctx_.dm.TblPre, letter);
            } catch (const engine::EngineError&) {
                // the entry is skipped either way
            }
            continue;
        }
        entry.period = batch.period;
        const bool isBatch = entry.family == QLatin1Char('P');
        if (isBatch) {
            // a batch reached again through its own entries would run for ever
            const QString key(letter);
            if (std::find(batchesOpen_.begin(), batchesOpen_.end(), key) != batchesOpen_.end()) {
                ctx_.dialogs.warning(kyo::tr(N_("The predefined report ")) + key
                    + kyo::tr(N_(" leads back to a batch already running and is skipped.")));
                continue;
            }
            batchesOpen_.push_back(key);
        }
        ctx_.definition = entry;
        if (automatic || isBatch) {
            RunReport();
        } else {
            int mode = outputMode_;
            if (!services_.definitionWindow.confirm(mode)) {
                if (isBatch)
                    batchesOpen_.pop_back();
                break;
            }
            outputMode_ = mode;
            RunReport();
        }
        if (isBatch)
            batchesOpen_.pop_back();
        if (stopped_)
            break; // the user stopped one of its reports: the batch ends
    }
    if (outermost)
        batchesOpen_.clear();
}

} // namespace kyo::reports
