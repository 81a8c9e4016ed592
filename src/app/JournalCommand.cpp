#include "app/JournalCommand.h"

#include "app/KyoCommandLine.h"
#include "app/BalanceCommand.h"
#include "core/Job.h"
#include "app/TerminalProject.h"
#include "core/Translation.h"
#include "periods/JournalExport.h"

#include <QDate>
#include <cstdio>

namespace kyo::app
{

int journalOnTerminal(const cli::Invocation& call, const QString& programFolder)
{
    periods::BalanceExportOptions o;
    o.programFolder = programFolder;
    o.today = QDate::currentDate();
    o.folder = call.value("journal");
    o.userName = call.value("user");
    // "-" too: standard output
    const QString target = call.argument(0);
    TerminalProject project(programFolder);
    if (const int status = openExportProject(call, o, project); status != 0)
        return status;
    // as one job, its progress on the terminal
    periods::JournalExport result;
    jobs::TerminalRunner runner;
    const jobs::Outcome outcome = runner.run({kyo::tr("Vouchers"), {}, 0, {}, false},
        [&](jobs::JobControl&) { result = periods::exportJournal(o, project.session.header, target); });
    if (!outcome.finished())
        result.error = outcome.error;
    project.close();
    if (!result.error.isEmpty())
        return call.failure(result.error);
    return cli::kExitOk;
}

} // namespace kyo::app
