#include "app/ChartCommand.h"

#include "app/Recoveries.h"
#include "app/ReportCommand.h"
#include "core/AppState.h"
#include "core/ConsoleDialogs.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "currency/CurrencyHooks.h"
#include "engine/EngineError.h"
#include "reports/PredefinedReports.h"
#include "reports/ReportDefinition.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "users/PasswordForm.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace kyo::app
{

namespace
{

QString readPassword()
{
    if (!isatty(STDIN_FILENO))
        return {};
    std::fputs(kyo::tr(N_("Password: ")).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fputs("\n", stderr);
    return QString::fromLocal8Bit(line.c_str());
}

} // namespace

std::optional<ChartCommandRequest> parseChartArguments(const QStringList& args, QString* error)
{
    ChartCommandRequest r;
    int outputs = 0;
    bool kind = false;
    auto fail = [&](const QString& why) -> std::optional<ChartCommandRequest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args.at(++i);
        };
        auto date = [&](std::optional<QDate>& into) {
            const auto v = value();
            const QDate d = v ? QDate::fromString(*v, Qt::ISODate) : QDate();
            if (!d.isValid())
                return false;
            into = d;
            return true;
        };
        if (a == QLatin1String("--chart")) {
            const auto v = value();
            if (!v)
                return fail(kyo::tr(N_("--chart needs a project folder")));
            r.folder = *v;
        } else if (a == QLatin1String("--user")) {
            if (const auto v = value())
                r.user = *v;
        } else if (a == QLatin1String("--kind")) {
            const auto v = value();
            if (!v || !charts::kindOfName(*v, r.kind))
                return fail(kyo::tr(N_("--kind needs one of budget, balances, rates")));
            kind = true;
        } else if (a == QLatin1String("--definition")) {
            if (const auto v = value())
                r.definition = *v;
        } else if (a == QLatin1String("--predefined")) {
            const auto v = value();
            if (!v || v->size() != 1)
                return fail(kyo::tr(N_("--predefined needs one letter")));
            r.predefined = v->at(0).toUpper();
        } else if (a == QLatin1String("--accounts")) {
            const auto v = value();
            if (!v)
                return fail(kyo::tr(N_("--accounts needs a list of codes")));
            r.codes = v->split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (a == QLatin1String("--stacked")) {
            r.stacked = true;
        } else if (a == QLatin1String("--from")) {
            if (!date(r.from))
                return fail(kyo::tr(N_("invalid date for --from (YYYY-MM-DD)")));
        } else if (a == QLatin1String("--until")) {
            if (!date(r.until))
                return fail(kyo::tr(N_("invalid date for --until (YYYY-MM-DD)")));
        } else if (a == QLatin1String("--pdf") || a == QLatin1String("--svg") || a == QLatin1String("--csv")
            || a == QLatin1String("--xlsx")) {
            const auto v = value();
            if (!v)
                return fail(a + kyo::tr(N_(" needs a file name")));
            r.output = QFileInfo(*v).absoluteFilePath();
            r.format = a == QLatin1String("--pdf") ? charts::ChartFormat::Pdf
                : a == QLatin1String("--svg")      ? charts::ChartFormat::Svg
                : a == QLatin1String("--csv")      ? charts::ChartFormat::Csv
                                                   : charts::ChartFormat::Xlsx;
            ++outputs;
        } else if (a == QLatin1String("--password")) {
            return fail(kyo::tr(N_("the password is never an argument: set KYO_PASSWORD or type it when asked")));
        } else {
            return fail(kyo::tr(N_("unknown argument ")) + a);
        }
    }
    if (r.folder.isEmpty())
        return fail(kyo::tr(N_("--chart needs a project folder")));
    if (r.user.isEmpty())
        return fail(kyo::tr(N_("--user is missing")));
    if (!kind)
        return fail(kyo::tr(N_("--kind needs one of budget, balances, rates")));
    if (!r.definition.isEmpty() && !r.predefined.isNull())
        return fail(kyo::tr(N_("give --definition or --predefined, not both")));
    if (r.kind == charts::ChartKind::Balances && r.codes.isEmpty())
        return fail(kyo::tr(N_("--accounts is missing")));
    if (outputs != 1)
        return fail(kyo::tr(N_("give one of --pdf, --svg, --csv or --xlsx")));
    if (r.from.has_value() != r.until.has_value())
        return fail(kyo::tr(N_("--from and --until go together")));
    if (r.from && *r.from > *r.until)
        return fail(kyo::tr(N_("--from is after --until")));
    return r;
}

int runChartCommand(const QString& programFolder, const ChartCommandRequest& request, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return 1;
    };
    // the opening reads the project from a project list: a list of its own,
    // so the user's settings stay as they are
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(kyo::tr(N_("no temporary folder")));
    AppState app;
    app.programFolder = programFolder;
    app.settingsFile = settings::locateSettingsFile(programFolder);
    ReadSettings(app);
    app.today = QDate::currentDate();
    app.settingsFile = scratch.path() + QStringLiteral("/Kyo.ini");
    {
        QFile ini(app.settingsFile);
        if (!ini.open(QIODevice::WriteOnly))
            return fail(kyo::tr(N_("no temporary folder")));
        ini.write("[Prjs]\r\nChart=" + QFileInfo(request.folder).absoluteFilePath().toUtf8() + "\r\n");
    }
    app.projectName = QStringLiteral("Chart");
    app.userLevel = 0;

    platform::ConsoleDialogs dialogs(true);
    auto firstMessage = [&dialogs] { return dialogs.messages().value(0).simplified(); };
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    session.readOnly = true;
    addEveryRecovery(session.recovery, app.today);
    currency::Currencies currencies(dm.TblCur, session.header.currency);
    currency::connectProjectHooks(session.hooks, currencies, dialogs);
    bool refused = false;
    session.hooks.completeNewProject = [] { return false; };
    session.hooks.defineFirstUsers = [&refused] { refused = true; };
    session.hooks.login = [&] {
        if (refused)
            return false;
        users::PasswordForm form(app, session.header, dialogs);
        form.start(users::PasswordMode::Login);
        form.fields.userName = request.user;
        form.fields.password = request.password;
        return form.ok() == users::PasswordForm::Outcome::CloseOk;
    };
    if (!session.OpenProject())
        return fail(refused                ? kyo::tr(N_("the project has no users yet"))
                : firstMessage().isEmpty() ? kyo::tr(N_("wrong user name or password"))
                                           : firstMessage());
    // the reports' level rule: a user below level 1 runs none
    int status = 0;
    QString definition = request.definition;
    if (!request.predefined.isNull()) {
        std::optional<QString> stored;
        try {
            stored = reports::PredefinedReports::definition(dm.TblPre, request.predefined);
        } catch (const engine::EngineError& e) {
            session.CloseProject();
            return fail(e.message());
        }
        if (!stored || stored->size() <= 30) {
            session.CloseProject();
            return fail(kyo::tr(N_("no predefined report under the letter ")) + request.predefined);
        }
        definition = *stored;
    }
    if (definition.isEmpty()) {
        // a summary of series 0, income and expense, every level, in the
        // project's currency over the current period
        reports::ReportDefinition d(QStringLiteral("S1001019"));
        d.setText(10, session.header.currency.leftJustified(3, QLatin1Char(' ')).left(3));
        d.setAt(13, QLatin1Char('C'));
        d.setPeriod(QLatin1Char('C'), session.period.firstDay, session.period.lastDay);
        definition = d.text();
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
        in.currencyMode = reports::ReportDefinition(definition).currencyMode();
        QString why;
        if (!charts::writeChart(
                outcome.figures, charts::chartHeader(outcome.figures, in), request.format, request.output, &why))
            status = fail(why.isEmpty() ? kyo::tr(N_("The file cannot be written: ")) + request.output : why);
    }
    session.CloseProject();
    return status;
}

int chartOnTerminal(const QString& programFolder, const QStringList& arguments)
{
    QString error;
    auto request = parseChartArguments(arguments, &error);
    if (request) {
        request->password
            = qEnvironmentVariableIsSet("KYO_PASSWORD") ? qEnvironmentVariable("KYO_PASSWORD") : readPassword();
        if (runChartCommand(programFolder, *request, &error) == 0)
            return 0;
    }
    std::fprintf(stderr, "kyo: %s\n", error.toLocal8Bit().constData());
    return 1;
}

} // namespace kyo::app
