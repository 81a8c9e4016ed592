#include "app/ChartCommand.h"

#include "app/BalanceCommand.h"
#include "app/KyoCommandLine.h"
#include "app/ReportCommand.h"
#include "core/Job.h"
#include "app/TerminalProject.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "reports/PredefinedReports.h"
#include "definition/ReportDefinition.h"

#include <QFileInfo>
#include <cstdio>

namespace kyo::app
{

std::optional<ChartCommandRequest> chartRequest(const cli::Invocation& call, QString* error)
{
    ChartCommandRequest r;
    auto fail = [&](const QString& why) -> std::optional<ChartCommandRequest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // which options go together the command line has checked already
    r.folder = call.value("chart");
    r.user = call.value("user");
    if (!charts::kindOfName(call.value("kind"), r.kind))
        return fail(kyo::tr(N_("--kind needs one of budget, balances, rates")));
    r.definition = call.value("definition");
    if (call.isSet("definition") && r.definition.isEmpty())
        return fail(kyo::tr(N_("--definition TEXT is missing")));
    if (call.isSet("predefined")) {
        const QString letter = call.value("predefined");
        if (letter.size() != 1)
            return fail(kyo::tr(N_("--predefined needs one letter")));
        r.predefined = letter.at(0).toUpper();
    }
    if (call.isSet("definition") && call.isSet("predefined"))
        return fail(kyo::tr(N_("give --definition or --predefined, not both")));
    r.codes = call.value("accounts").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (call.isSet("accounts") && r.codes.isEmpty())
        return fail(kyo::tr(N_("--accounts needs a list of codes")));
    if (r.kind == charts::ChartKind::Balances && r.codes.isEmpty())
        return fail(kyo::tr(N_("--accounts CODES is missing")));
    r.stacked = call.isSet("stacked");
    QDate from, until;
    if (const QString wrong = dateWindow(call, from, until); !wrong.isEmpty())
        return fail(wrong);
    if (from.isValid()) {
        r.from = from;
        r.until = until;
    }
    for (const auto& [name, format] : { std::pair { "pdf", charts::ChartFormat::Pdf },
             std::pair { "svg", charts::ChartFormat::Svg }, std::pair { "csv", charts::ChartFormat::Csv },
             std::pair { "xlsx", charts::ChartFormat::Xlsx } }) {
        if (!call.isSet(name))
            continue;
        if (call.value(name).isEmpty())
            return fail(QStringLiteral("--") + QLatin1String(name) + kyo::tr(N_(" needs a file name")));
        // "-": standard output
        r.output = call.value(name) == QLatin1String("-") ? call.value(name) : QFileInfo(call.value(name)).absoluteFilePath();
        r.format = format;
    }
    return r;
}

int runChartCommand(const QString& programFolder, const ChartCommandRequest& request, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return 1;
    };
    // the opening every command and the windows use, with its checks and login
    TerminalProject project(programFolder);
    if (const QString why = project.open(request.folder, request.user, request.password); !why.isEmpty())
        return fail(why);
    AppState& app = project.app;
    store::TDM1& dm = project.dm;
    store::ProjectSession& session = project.session;
    currency::Currencies& currencies = project.currencies;
    // the reports' level rule: a user below level 1 runs none
    int status = 0;
    QString stored = request.definition;
    if (!request.predefined.isNull()) {
        QString why;
        const std::optional<QString> predefined = project.predefinedDefinition(request.predefined, why);
        if (!predefined) {
            project.close();
            return fail(why);
        }
        stored = *predefined;
    }
    auto definition = definition::ReportDefinition::fromStored(stored);
    if (stored.isEmpty()) {
        // a summary of series 0, income and expense, every level, in the
        // project's currency over the current period
        definition = definition::ReportDefinition::fromStored(QStringLiteral("S1001019"));
        definition.currency = session.header.currency.leftJustified(3, QLatin1Char(' ')).left(3);
        definition.currencyMode = QLatin1Char('C');
        definition.period = definition::Period::of(QLatin1Char('C'), session.period.firstDay, session.period.lastDay);
    }
    charts::ChartRequest chart;
    chart.kind = request.kind;
    chart.definition = definition;
    chart.codes = request.codes;
    chart.stacked = request.stacked;
    if (request.from) {
        chart.from = *request.from;
        chart.until = *request.until;
    }
    charts::ChartSource source;
    source.projectFolder = app.projectFolder;
    source.programFolder = app.programFolder;
    source.seriesCount = dm.state.seriesCount;
    source.header = &session.header;
    source.currencies = &currencies;
    source.today = app.today;
    source.dateFormat = app.dateFormats.shortFormat;
    const charts::ChartOutcome outcome = charts::computeChart(source, chart);
    if (!outcome.completed) {
        status = fail(outcome.error.isEmpty() ? kyo::tr(N_("The calculation was cancelled")) : outcome.error);
    } else {
        charts::HeaderInput in;
        in.project = session.header.title;
        in.projectCode = session.header.projectCode;
        for (size_t s = 0; s < 5; ++s)
            in.seriesNames[s] = dm.state.seriesName[s];
        in.shortDateFormat = app.dateFormats.shortFormat;
        in.language = app.languageCode;
        in.today = app.today;
        in.currencyMode = definition.currencyMode;
        QString why;
        if (!charts::writeChart(
                outcome.figures, charts::chartHeader(outcome.figures, in), request.format, request.output, &why))
            status = fail(why.isEmpty() ? kyo::tr(N_("The file cannot be written: ")) + request.output : why);
    }
    session.CloseProject();
    return status;
}

int chartOnTerminal(const cli::Invocation& call, const QString& programFolder)
{
    QString error;
    auto request = chartRequest(call, &error);
    if (!request)
        return call.usageError(error);
    if (!readCommandPassword(request->password))
        return call.failure(kyo::tr(N_("no password: set KYO_PASSWORD or run on a terminal")));
    // as one job, its progress on the terminal
    int status = 1;
    jobs::TerminalRunner runner;
    const jobs::Outcome outcome = runner.run({kyo::tr(N_("Charts")), {}, 0, {}, false},
        [&](jobs::JobControl&) { status = runChartCommand(programFolder, *request, &error); });
    if (!outcome.finished())
        return call.failure(outcome.error);
    return status == 0 ? cli::kExitOk : call.failure(error);
}

} // namespace kyo::app
