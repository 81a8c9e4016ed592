#include "core/CommandRouter.h"

#include "core/Translation.h"

#include <QLatin1String>

namespace kyo::app
{

namespace
{

bool is(const Command& command, const char* name)
{
    return QLatin1String(command.name) == QLatin1String(name);
}

bool startsWith(const Command& command, const char* prefix)
{
    return QLatin1String(command.name).startsWith(QLatin1String(prefix));
}

// Runs the hook, or says the function is not there yet.
template <typename Hook, typename... Args> bool call(const Hook& hook, Args&&... args)
{
    if (!hook)
        return false;
    hook(std::forward<Args>(args)...);
    return true;
}

} // namespace

CommandRouter::CommandRouter(AppState& state, platform::Dialogs& dialogs, ShellHooks& hooks)
    : state_(state)
    , dialogs_(dialogs)
    , hooks_(hooks)
{
}

void CommandRouter::notAvailable()
{
    dialogs_.information(kyo::tr("This function is not available yet."));
}

ProjectState CommandRouter::projectState() const
{
    if (hooks_.projectState)
        return hooks_.projectState();
    ProjectState none;
    none.userLevel = state_.userLevel;
    return none;
}

void CommandRouter::openProject()
{
    if (hooks_.openProject) {
        hooks_.openProject();
        return;
    }
    state_.projectName.clear();
    state_.userLevel = kLevelNoProject;
}

void CommandRouter::closeProject()
{
    if (!call(hooks_.closeProject))
        notAvailable();
}

void CommandRouter::reportCommand(int tag)
{
    if (tag <= 0)
        return;
    if (!hooks_.reportRun || !hooks_.reportCommand) {
        notAvailable();
        return;
    }
    if (hooks_.reportCommand(tag))
        hooks_.reportRun();
}

void CommandRouter::seriesEditorCommand(int series)
{
    if (!hooks_.reopenAccountsExclusive || !hooks_.seriesEditor) {
        notAvailable();
        return;
    }
    if (!hooks_.reopenAccountsExclusive()) {
        dialogs_.warning(kyo::tr("Another user is editing accounts"));
        return;
    }
    hooks_.seriesEditor(series);
}

bool CommandRouter::route(const Command& command)
{
    bool done = true;
    // Project.
    if (is(command, "MnPrjNew")) {
        if (!hooks_.newProject)
            done = false;
        else if (hooks_.newProject())
            openProject();
    } else if (is(command, "MnPrjOpn") || is(command, "MnPrjDel")) {
        done = call(hooks_.projectList, static_cast<ProjectListMode>(command.tag));
    } else if (is(command, "MnPrjClo")) {
        closeProject();
    } else if (is(command, "MnPrjBak")) {
        done = call(hooks_.backupProject);
    } else if (is(command, "MnPrjRes")) {
        done = call(hooks_.restoreProject);
    }
    // Vouchers: the tag says which voucher window and on which table.
    else if (is(command, "MnVouNew") || is(command, "MnVouVwC") || is(command, "MnVouVwA")) {
        done = call(hooks_.voucherWindow, static_cast<VoucherView>(command.tag));
    } else if (is(command, "MnVouVpr")) {
        done = call(hooks_.printVoucherQueue);
    }
    // Reports and listings.
    else if (QLatin1String(command.parent) == QLatin1String("MnRptLst")) {
        done = call(hooks_.listing, command.tag);
    } else if (is(command, "MnRptChr")) {
        done = call(hooks_.chartWindow);
    } else if (startsWith(command, "MnRpt")) {
        reportCommand(command.tag);
    }
    // Periods.
    else if (is(command, "MnPerOpn") || is(command, "MnPerClo")) {
        done = call(hooks_.periodStep);
    } else if (is(command, "MnPerRat")) {
        done = call(hooks_.currencyWindow, CurrencyView::Rates);
    } else if (is(command, "MnPerImp") || is(command, "MnPerExp")) {
        done = call(hooks_.importWindow);
    }
    // Set-up.
    else if (startsWith(command, "MnSetAcc") && QLatin1String(command.name).size() == 9) {
        seriesEditorCommand(QLatin1String(command.name).back().toLatin1() - '0');
    } else if (is(command, "MnSetUsr")) {
        if ((done = call(hooks_.usersWindow)))
            call(hooks_.writeHeader);
    } else if (is(command, "MnSetCur")) {
        done = call(hooks_.currencyWindow, CurrencyView::Currencies);
    } else if (is(command, "MnSetPyr") || is(command, "MnSetDes")) {
        if ((done = call(hooks_.listWindow, is(command, "MnSetPyr") ? ListView::Payers : ListView::Descriptions)))
            call(hooks_.clearPayerFilter);
    } else if (is(command, "MnSetPrf")) {
        done = call(hooks_.preferences);
    } else {
        return false;
    }
    if (!done)
        notAvailable();
    return true;
}

} // namespace kyo::app
