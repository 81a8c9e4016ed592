#include "app/ReportCommand.h"

#include "app/BalanceCommand.h"
#include "core/EngineMessages.h"

#include "app/KyoCommandLine.h"
#include "app/TerminalProject.h"
#include "store/PendingOperation.h"
#include "core/AppState.h"
#include "core/OutputFile.h"
#include "core/Settings.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "currency/CurrencyHooks.h"
#include "engine/EngineError.h"
#include "core/ConsoleDialogs.h"
#include "core/Job.h"
#include "reportengine/PagePainter.h"
#include "reportengine/SpreadsheetExport.h"
#include "reports/Listings.h"
#include "reports/PredefinedReports.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportDialog.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "users/PasswordForm.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace kyo::app {

namespace {

// A batch entry run manually would show the definition window: here the
// definition is checked instead, and the report goes to the file.
class CheckedDefinition : public reports::DefinitionWindow {
public:
    explicit CheckedDefinition(std::function<bool()> check) : check_(std::move(check)) {}
    bool confirm(int& outputMode) override
    {
        outputMode = 1;
        return check_();
    }

private:
    std::function<bool()> check_;
};

// The calculation as the builders run it without a window; with a progress
// line, telling how far it is. A failure ends the run as an engine error.
class TerminalBalances : public periods::BalanceService {
public:
    explicit TerminalBalances(const std::function<void(const QString&)>& progress) : progress_(progress) {}
    periods::BalanceResult runBalances(periods::BalanceJob job) override
    {
        if (progress_)
            job.display = [this](periods::DisplayStep step, const QString& text) {
                if (step == periods::DisplayStep::Voucher)
                    progress_(kyo::tr("Processing voucher ") + text);
            };
        return periods::calculateBalances(job);
    }
    bool showsErrors() const override { return false; }

private:
    const std::function<void(const QString&)>& progress_;
};

// Writes each report that reaches it to the requested file.
class FileOutput : public reports::ReportOutput {
public:
    FileOutput(const ReportRequest& request) : request_(request) {}
    QString error;
    int written = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        QString path = request_.output;
        // a batch's further reports go to files of their own, or one after
        // another into a stream
        if (written > 0 && !platform::OutputFile::writesDirectly(path)) {
            const QFileInfo info(path);
            path = info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + QString::number(written + 1)
                + QLatin1Char('.') + info.suffix();
        }
        bool ok = false;
        switch (request_.format) {
        case ReportRequest::Format::Pdf:
            ok = reportengine::writePdf(prepared, path, &error, pageProgress());
            break;
        case ReportRequest::Format::Csv:
            ok = reportengine::writeCsv(prepared, path, &error);
            break;
        case ReportRequest::Format::Xlsx:
            ok = reportengine::writeXlsx(prepared, path, &error);
            break;
        }
        if (ok)
            ++written;
        return ok;
    }

private:
    reportengine::PageProgress pageProgress() const
    {
        if (!request_.progress)
            return {};
        return [this](int page, int pages) {
            request_.progress(kyo::tr(N_("Writing page %1 of %2")).arg(page).arg(pages));
        };
    }

    const ReportRequest& request_;
};

QString definitionErrorText(int code)
{
    switch (code) {
    case reports::kNoPredefinedSelected:
        return kyo::tr(N_("no predefined report is selected"));
    case reports::kNoVerticalAccount:
    case reports::kNoHorizontalAccount:
        return kyo::tr(N_("no account matches the selection"));
    case reports::kVerticalNotEvaluable:
    case reports::kHorizontalNotEvaluable:
        return kyo::tr(N_("the account selection cannot be evaluated"));
    case reports::kNoAccounts:
        return kyo::tr(N_("No Accounts!"));
    case reports::kNoAccountType:
        return kyo::tr(N_("no account type is chosen"));
    case reports::kNoVoucherField:
        return kyo::tr(N_("No Vouchers!"));
    default:
        return {};
    }
}

} // namespace

std::optional<ReportRequest> reportRequest(const cli::Invocation& call, QString* error)
{
    ReportRequest r;
    auto fail = [&](const QString& why) -> std::optional<ReportRequest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // which options go together the command line has checked already
    r.folder = call.value("report");
    r.user = call.value("user");
    r.definition = call.value("definition");
    if (call.isSet("definition") && r.definition.isEmpty())
        return fail(kyo::tr(N_("--definition TEXT is missing")));
    if (call.isSet("predefined")) {
        const QString letter = call.value("predefined");
        if (letter.size() != 1)
            return fail(kyo::tr(N_("--predefined needs one letter")));
        r.predefined = letter.at(0).toUpper();
    }
    if (call.isSet("listing")) {
        r.listing = reports::Listings::tagOfName(call.value("listing"));
        if (r.listing == 0)
            return fail(kyo::tr(N_("--listing needs one of accounts, lists, currencies, predefined, imports")));
    }
    QDate from, until;
    if (const QString wrong = dateWindow(call, from, until); !wrong.isEmpty())
        return fail(wrong);
    if (from.isValid()) {
        r.from = from;
        r.until = until;
    }
    for (const auto& [name, format] : { std::pair { "pdf", ReportRequest::Format::Pdf },
             std::pair { "csv", ReportRequest::Format::Csv }, std::pair { "xlsx", ReportRequest::Format::Xlsx } }) {
        if (!call.isSet(name))
            continue;
        if (call.value(name).isEmpty())
            return fail(QStringLiteral("--") + QLatin1String(name) + kyo::tr(N_(" needs a file name")));
        // "-": standard output
        r.output = call.value(name) == QLatin1String("-") ? call.value(name) : QFileInfo(call.value(name)).absoluteFilePath();
        r.format = format;
    }
    // a typed definition's dates are refused as --from and --until refuse theirs
    // (the window would read a date that is none as today)
    const auto typed = definition::ReportDefinition::fromStored(r.definition);
    for (const definition::StoredDate& date : { typed.period.from, typed.period.until }) {
        const QString text = date.stored();
        static const QRegularExpression shape(QStringLiteral("^(\\d\\d)-(\\d\\d)-(\\d\\d)$"));
        const QRegularExpressionMatch match = shape.match(text);
        if (text.trimmed().isEmpty())
            continue;
        if (!match.hasMatch()
            || !QDate::isValid(2000 + match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt()))
            return fail(kyo::tr(N_("invalid date in --definition (dd-mm-yy): ")) + text);
    }
    return r;
}

std::optional<ReportRequest> parseReportArguments(const QStringList& arguments, QString* error)
{
    const cli::Program& program = kyoCommandLine();
    const cli::Parse parsed = cli::parse(program, QStringList { QStringLiteral("kyo") } + arguments);
    if (parsed.outcome != cli::Parse::Outcome::Run || parsed.command->option != std::string_view("report")) {
        if (error)
            *error = parsed.error ? parsed.error() : QString();
        return std::nullopt;
    }
    return reportRequest(cli::Invocation(program, parsed), error);
}

int runReportCommand(const QString& programFolder, const ReportRequest& request, QString* error,
    const std::function<void(reports::ReportBuilders&)>& addBuilders)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return 1;
    };
    TerminalProject project(programFolder);
    if (const QString why = project.open(request.folder, request.user, request.password); !why.isEmpty())
        return fail(why);
    AppState& app = project.app;
    store::TDM1& dm = project.dm;
    store::ProjectSession& session = project.session;
    platform::ConsoleDialogs& dialogs = project.dialogs;
    currency::Currencies& currencies = project.currencies;
    auto firstMessage = [&project] { return project.firstMessage(); };

    FileOutput output(request);
    reports::ReportDialog dialog({ app, dm, session, dialogs, session.reportDefinition,
        [&currencies] {
            QStringList codes;
            for (const auto& c : currencies.CurList)
                codes << c.code;
            return codes;
        },
        {} });
    // what the definition window does on Preview: the same checks, the same
    // string written back
    auto checked = [&](const definition::ReportDefinition& typedDefinition) {
        session.reportDefinition = typedDefinition;
        if (request.from)
            session.reportDefinition.period = definition::Period::of(QLatin1Char('T'), *request.from, *request.until);
        dialog.open();
        // a period given on the command line is kept as given
        if (request.from) {
            dialog.view.datIndex = dialog.family() == QLatin1Char('L') ? 0 : 1;
            dialog.view.from = *request.from;
            dialog.view.until = *request.until;
        }
        return dialog.errorCode() == 0 && dialog.confirm(reports::ReportDialog::Output::Preview);
    };
    auto refusal = [&]() -> QString {
        QString text = dialog.view.lblErr.trimmed();
        if (text.isEmpty())
            text = definitionErrorText(dialog.errorCode());
        return kyo::tr(N_("the definition is refused: ")) + text;
    };
    CheckedDefinition definitionWindow([&] { return checked(definition::ReportDefinition(session.reportDefinition)); });
    TerminalBalances balances(request.progress);
    reports::ReportBuilders builders = reports::reportBuilders();
    if (addBuilders)
        addBuilders(builders);
    reports::ReportRun run({ app, dm, session, dialogs, session.reportDefinition },
        { output, definitionWindow, balances, &currencies }, std::move(builders));

    if (request.listing != 0) {
        // a listing prints its table as the Lists commands do
        reports::Listings listings({ app, dm, dialogs, output });
        int status = 0;
        if (!listings.RunListing(request.listing))
            status = fail(!output.error.isEmpty() ? output.error
                    : !firstMessage().isEmpty()   ? firstMessage()
                                                  : kyo::tr(N_("No records")));
        session.CloseProject();
        return status;
    }

    QString definition = request.definition;
    if (!request.predefined.isNull()) {
        QString why;
        const std::optional<QString> stored = project.predefinedDefinition(request.predefined, why);
        if (!stored) {
            project.close();
            return fail(why);
        }
        definition = *stored;
    }
    int status = 0;
    const auto typedDefinition = definition::ReportDefinition::fromStored(definition);
    if (typedDefinition.family == QLatin1Char('P')) {
        // a batch runs its reports as they are stored, with its own period
        definition::ReportDefinition batch = typedDefinition;
        batch.option = QLatin1Char('1');
        if (request.from)
            batch.period = definition::Period::of(QLatin1Char('T'), *request.from, *request.until);
        session.reportDefinition = batch;
        run.RunReport();
    } else if (checked(typedDefinition)) {
        run.RunReport();
    } else {
        status = fail(refusal());
    }
    if (status == 0) {
        if (!output.error.isEmpty())
            status = fail(output.error);
        else if (!run.failure().isEmpty())
            status = fail(run.failure());
        else if (!firstMessage().isEmpty() && output.written == 0)
            status = fail(firstMessage());
        else if (output.written == 0)
            status = fail(kyo::tr(N_("the report printed nothing")));
    }
    session.CloseProject();
    return status;
}

int reportOnTerminal(const QString& programFolder, const cli::Invocation& call)
{
    QString error;
    auto request = reportRequest(call, &error);
    if (!request)
        return call.usageError(error);
    if (!readCommandPassword(request->password))
        return call.failure(kyo::tr(N_("no password: set KYO_PASSWORD or run on a terminal")));
    // the report's preparation and its writing as one job, its progress on the terminal
    int status = 1;
    jobs::TerminalRunner runner;
    const jobs::Outcome outcome = runner.run({kyo::tr(N_("Report")), {}, 0, {}, false}, [&](jobs::JobControl& control) {
        request->progress = [&control](const QString& text) { control.report(-1, text); };
        status = runReportCommand(programFolder, *request, &error);
    });
    if (!outcome.finished())
        return call.failure(outcome.error);
    return status == 0 ? cli::kExitOk : call.failure(error);
}

} // namespace kyo::app
