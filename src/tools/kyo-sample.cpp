// kyo-sample FOLDER [--vouchers N] [--seed S] [--user NAME --password P]
//                   [--start YYYY-MM-DD] [--closed-periods N]
// Writes a complete, realistic project into FOLDER.
#include "tools/sample/SampleProject.h"

#include "cli/CommandLine.h"
#include "core/StartSequence.h"
#include "core/Translation.h"
#include "engine/EngineError.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <stdexcept>

namespace
{

namespace cli = kyo::cli;

bool number(const QString& text, long long low, long long high, long long& out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok && out >= low && out <= high;
}

int writeSample(const cli::Invocation& call)
{
    const QString folder = call.argument(0);
    kyo::sample::SampleOptions options;
    long long value = 0;
    if (call.isSet("vouchers")) {
        if (!number(call.value("vouchers"), 0, 20'000'000, value))
            return call.usageError(kyo::tr("--vouchers needs a number from 0 to 20000000"));
        options.vouchers = static_cast<int>(value);
    }
    if (call.isSet("seed")) {
        bool ok = false;
        options.seed = call.value("seed").toULongLong(&ok);
        if (!ok)
            return call.usageError(kyo::tr("--seed needs a whole number"));
    }
    if (call.isSet("user")) {
        options.userName = call.value("user");
        options.password = call.value("password");
    }
    if (call.isSet("start")) {
        options.startDate = QDate::fromString(call.value("start"), Qt::ISODate);
        if (!options.startDate.isValid())
            return call.usageError(kyo::tr("a date must be written YYYY-MM-DD: ") + call.value("start"));
    }
    if (call.isSet("closed-periods")) {
        if (!number(call.value("closed-periods"), 0, 40, value))
            return call.usageError(kyo::tr("--closed-periods needs a number from 0 to 40"));
        options.closedPeriods = static_cast<int>(value);
    }
    cli::TerminalProgress progress;
    const QString label = kyo::tr("Writing vouchers");
    options.progress = [&](int written, int total) { progress.show(label, written, total); };
    try {
        QElapsedTimer timer;
        timer.start();
        const kyo::sample::SampleSummary s = kyo::sample::writeSampleProject(folder, options);
        progress.finish();
        std::printf("%s: %d accounts, %d archived and %d current vouchers (%d cancelled), "
                    "open period %s to %s, in %.2f s\n",
            folder.toLocal8Bit().constData(), s.accounts, s.archivedVouchers, s.currentVouchers, s.cancelledVouchers,
            qPrintable(s.currentPeriodFirstDay.toString(Qt::ISODate)),
            qPrintable(s.currentPeriodLastDay.toString(Qt::ISODate)), static_cast<double>(timer.elapsed()) / 1000.0);
    } catch (const kyo::engine::EngineError& e) {
        progress.finish();
        return call.failure(e.file().isEmpty() ? e.message() : e.message() + QStringLiteral(": ") + e.file());
    } catch (const std::invalid_argument& e) {
        progress.finish();
        return call.usageError(QString::fromLocal8Bit(e.what()));
    }
    return cli::kExitOk;
}

cli::Program makeProgram()
{
    cli::Program p;
    p.name = "kyo-sample";
    p.summary = N_("writes a sample project");
    p.description = "kyo-sample writes a complete, realistic project into FOLDER (created when missing): accounts in "
                    "all five series, budgets, three currencies with dated rates, payers and descriptions, predefined "
                    "reports, closed periods in the archive and the open period's vouchers. The same options give the "
                    "same tables. Without --user the project asks for its first users when it is first opened.";
    p.options = {
        { .name = "vouchers", .valueName = "N", .help = N_("the number of vouchers (default 2000)") },
        { .name = "seed", .valueName = "S", .help = N_("the seed of the generator (default 1)") },
        { .name = "user", .valueName = "NAME", .help = N_("a level-5 user written into the project") },
        { .name = "password", .valueName = "P", .help = N_("that user's password") },
        { .name = "start", .valueName = "DATE", .help = N_("the project starts in the quarter of DATE, written YYYY-MM-DD") },
        { .name = "closed-periods", .valueName = "N", .help = N_("the number of closed quarters (default 4)") },
    };
    p.commands = {
        { .option = "",
            .help = N_("write a sample project into FOLDER"),
            .together = { { "user", "password" } },
            .optional = { "vouchers", "seed", "start", "closed-periods" },
            .arguments = { { "FOLDER", false, cli::Completion::Folder } },
            .run = writeSample },
    };
    p.sections = {
        { "Examples", "A project with a user, as the tests use it:\n"
                      "  kyo-sample /tmp/demo --vouchers 500 --user DEMO --password demo" },
    };
    p.selectLanguage = [] {
        kyo::app::selectSettingsLanguage(kyo::app::programFolderOf(QCoreApplication::applicationFilePath()));
    };
    p.translate = [](const char* text) { return kyo::tr(text); };
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    static const cli::Program program = makeProgram();
    return cli::run(program, argc, argv);
}
