#include "app/ReportCommand.h"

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
#include <termios.h>
#include <unistd.h>

namespace kyo::app {

namespace {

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
            ok = reportengine::writePdf(prepared, path, &error);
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

QString readPasswordFromTerminal()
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

std::optional<ReportRequest> parseReportArguments(const QStringList& args, QString* error)
{
    ReportRequest r;
    int outputs = 0;
    auto fail = [&](const QString& why) -> std::optional<ReportRequest> {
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
        if (a == QLatin1String("--report")) {
            const auto v = value();
            if (!v)
                return fail(kyo::tr(N_("--report needs a project folder")));
            r.folder = *v;
        } else if (a == QLatin1String("--user")) {
            if (const auto v = value())
                r.user = *v;
        } else if (a == QLatin1String("--definition")) {
            if (const auto v = value())
                r.definition = *v;
        } else if (a == QLatin1String("--predefined")) {
            const auto v = value();
            if (!v || v->size() != 1)
                return fail(kyo::tr(N_("--predefined needs one letter")));
            r.predefined = v->at(0).toUpper();
        } else if (a == QLatin1String("--listing")) {
            const auto v = value();
            r.listing = v ? reports::Listings::tagOfName(*v) : 0;
            if (r.listing == 0)
                return fail(kyo::tr(N_("--listing needs one of accounts, lists, currencies, predefined, imports")));
        } else if (a == QLatin1String("--from")) {
            if (!date(r.from))
                return fail(kyo::tr(N_("invalid date for --from (YYYY-MM-DD)")));
        } else if (a == QLatin1String("--until")) {
            if (!date(r.until))
                return fail(kyo::tr(N_("invalid date for --until (YYYY-MM-DD)")));
        } else if (a == QLatin1String("--pdf") || a == QLatin1String("--csv") || a == QLatin1String("--xlsx")) {
            const auto v = value();
            if (!v)
                return fail(a + kyo::tr(N_(" needs a file name")));
            r.output = *v == QLatin1String("-") ? *v : QFileInfo(*v).absoluteFilePath(); // "-": standard output
            r.format = a == QLatin1String("--pdf") ? ReportRequest::Format::Pdf
                : a == QLatin1String("--csv")      ? ReportRequest::Format::Csv
                                                   : ReportRequest::Format::Xlsx;
            ++outputs;
        } else if (a == QLatin1String("--password")) {
            return fail(kyo::tr(N_("the password is never an argument: set KYO_PASSWORD or type it when asked")));
        } else {
            return fail(kyo::tr(N_("unknown argument ")) + a);
        }
    }
    if (r.folder.isEmpty())
        return fail(kyo::tr(N_("--report needs a project folder")));
    if (r.user.isEmpty())
        return fail(kyo::tr(N_("--user is missing")));
    // a typed definition's dates are refused as --from and --until refuse theirs
    // (the window would read a date that is none as today)
    const reports::ReportDefinition typed(r.definition);
    for (const int at : { 15, 23 }) {
        const QString text = r.definition.isEmpty() ? QString() : typed.mid(at, 8);
        static const QRegularExpression shape(QStringLiteral("^(\\d\\d)-(\\d\\d)-(\\d\\d)$"));
        const QRegularExpressionMatch m = shape.match(text);
        if (text.trimmed().isEmpty())
            continue;
        if (!m.hasMatch() || !QDate::isValid(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()))
            return fail(kyo::tr(N_("invalid date in --definition (dd-mm-yy): ")) + text);
    }
    if (int(!r.definition.isEmpty()) + int(!r.predefined.isNull()) + int(r.listing != 0) != 1)
        return fail(kyo::tr(N_("give one of --definition, --predefined or --listing")));
    if (outputs != 1)
        return fail(kyo::tr(N_("give one of --pdf, --csv or --xlsx")));
    if (r.from.has_value() != r.until.has_value())
        return fail(kyo::tr(N_("--from and --until go together")));
    if (r.from && *r.from > *r.until)
        return fail(kyo::tr(N_("--from is after --until")));
    return r;
}

int runReportCommand(const QString& programFolder, const ReportRequest& request, QString* error,
    const std::function<void(reports::ReportRun&)>& registerBuilders)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return 1;
    };
    TerminalProject project(programFolder);
    if (const QString why = project.open(request.folder, request.user, request.password); !why.isEmpty())
        return fail(why);
    for (const QString& message : project.recovered)
        std::fprintf(stderr, "kyo: %s\n", message.toLocal8Bit().constData());
    AppState& app = project.app;
    store::TDM1& dm = project.dm;
    store::ProjectSession& session = project.session;
    platform::ConsoleDialogs& dialogs = project.dialogs;
    currency::Currencies& currencies = project.currencies;
    auto firstMessage = [&project] { return project.firstMessage(); };

    FileOutput output(request);
    reports::ReportRun run({ app, dm, session, dialogs, session.reportDefinition });
    run.output = &output;
    run.currencyCount = [&currencies] { return currencies.CurCount(); };
    run.currencies = &currencies;
    reports::registerReportBuilders(run);
    if (registerBuilders)
        registerBuilders(run);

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
    auto checked = [&](const QString& text) -> std::optional<QString> {
        session.reportDefinition = text;
        if (request.from) {
            reports::ReportDefinition d(session.reportDefinition);
            d.setPeriod(QLatin1Char('T'), *request.from, *request.until);
            session.reportDefinition = d.text();
        }
        dialog.FormActivate();
        // a period given on the command line is kept as given
        if (request.from) {
            dialog.view.datIndex = dialog.family() == QLatin1Char('L') ? 0 : 1;
            dialog.view.from = *request.from;
            dialog.view.until = *request.until;
        }
        if (dialog.errorCode() != 0 || !dialog.BtnOK1Click(1))
            return std::nullopt;
        return session.reportDefinition;
    };
    auto refusal = [&]() -> QString {
        QString text = dialog.view.lblErr.trimmed();
        if (text.isEmpty())
            text = definitionErrorText(dialog.errorCode());
        return kyo::tr(N_("the definition is refused: ")) + text;
    };
    // a batch entry run manually would show the window: here it is checked instead
    run.definitionDialog = [&](int& mode) {
        mode = 1;
        return checked(session.reportDefinition).has_value();
    };

    if (request.listing != 0) {
        // a listing prints its table as the Lists commands do
        reports::Listings listings({ app, dm, dialogs });
        listings.output = &output;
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
    int status = 0;
    if (definition.startsWith(QLatin1Char('P'))) {
        // a batch runs its reports as they are stored, with its own period
        reports::ReportDefinition batch(definition);
        batch.setAt(2, QLatin1Char('1'));
        if (request.from)
            batch.setPeriod(QLatin1Char('T'), *request.from, *request.until);
        session.reportDefinition = batch.text();
        run.RunReport();
    } else if (const auto ok = checked(definition)) {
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

int reportOnTerminal(const QString& programFolder, const QStringList& arguments)
{
    QString error;
    auto request = parseReportArguments(arguments, &error);
    if (request) {
        request->password = qEnvironmentVariableIsSet("KYO_PASSWORD") ? qEnvironmentVariable("KYO_PASSWORD")
                                                                      : readPasswordFromTerminal();
        if (runReportCommand(programFolder, *request, &error) == 0)
            return 0;
    }
    std::fprintf(stderr, "kyo: %s\n", error.toLocal8Bit().constData());
    return 1;
}

} // namespace kyo::app
