#include "core/CommandTable.h"

#include "core/Translation.h"

#include <iterator>

namespace kyo::app {

namespace {

using R = MenuRule;
namespace H = help;

// clang-format off
constexpr Command kCommands[] = {
    // name       parent      caption                   key  tag  help rule                       menu   separator hint
    {"Mn0Prj",    "",         N_("Pro&ject"),           "",   0,   0,   R::Always,                 true,  false, ""},
    {"MnPrjNew",  "Mn0Prj",   N_("&New..."),            "",   0,   H::kNewProject, R::Always,                 false, false,
        N_("Create a new project's accounts")},
    {"MnPrjOpn",  "Mn0Prj",   N_("&Open..."),           "",   12,  H::kProjects,   R::Always,                 false, false,
        N_("Open an existing project's accounts")},
    {"MnPrjDel",  "Mn0Prj",   N_("&Delete..."),         "",   13,  H::kProjects,   R::Always,                 false, false,
        N_("Delete a project from the projects list")},
    {"MnPrjClo",  "Mn0Prj",   N_("&Close"),             "",   0,   0,   R::ProjectOpen,            false, false, ""},
    {"MnPrjBak",  "Mn0Prj",   N_("&Backup..."),         "",   0,   H::kBackupRestore, R::LevelAbove3,            false, true,  ""},
    {"MnPrjRes",  "Mn0Prj",   N_("&Restore..."),        "",   0,   H::kBackupRestore,   R::NoProject,              false, false, ""},
    {"MnPrjXit",  "Mn0Prj",   N_("E&xit"),              "",   0,   0,   R::Always,                 false, true,
        N_("Done with KYO")},

    {"Mn0Vou",    "",         N_("&Voucher"),           "",   0,   0,   R::ProjectUsable,          true,  false, ""},
    {"MnVouNew",  "Mn0Vou",   N_("&New voucher..."),    "",   1,   H::kVoucherEntry,   R::LevelAtLeast2NotClosed, false, false, ""},
    {"MnVouVwC",  "Mn0Vou",   N_("View &current..."),   "",   5,   H::kVoucherBrowse,   R::Always,                 false, false, ""},
    {"MnVouVwA",  "Mn0Vou",   N_("View &archive..."),   "",   6,   H::kVoucherBrowse,   R::Always,                 false, false, ""},
    {"MnVouVpr",  "Mn0Vou",   N_("&Print vouchers..."), "",   0,   0,   R::PrintQueueNotEmpty,     false, true,  ""},

    {"Mn0Rpt",    "",         N_("&Report"),            "",   0,   0,   R::ProjectUsable,          true,  false, ""},
    {"MnRptVou",  "Mn0Rpt",   N_("&Vouchers..."),       "",   1,   H::kVouchersReport, R::Always,                 false, false, ""},
    {"MnRptBok",  "Mn0Rpt",   N_("&Books"),             "",   0,   0,   R::Always,                 true,  false, ""},
    {"MnRptBStd", "MnRptBok", N_("&Standard..."),       "",   200, H::kBooksReport, R::Always,                 false, false, ""},
    {"MnRptBEx1", "MnRptBok", N_("Extended&1..."),      "",   201, H::kBooksReport, R::SeveralSeries,          false, false, ""},
    {"MnRptBEx2", "MnRptBok", N_("Extended&2..."),      "",   202, H::kBooksReport, R::SeveralSeries,          false, false, ""},
    {"MnRptSum",  "Mn0Rpt",   N_("&Summaries"),         "",   0,   0,   R::Always,                 true,  false, ""},
    {"MnRptSSum", "MnRptSum", N_("&Summary..."),        "",   3,   H::kSummaries, R::Always,                 false, false, ""},
    {"MnRptSAna", "MnRptSum", N_("&Analytical..."),     "",   4,   H::kSummaries, R::Always,                 false, false, ""},
    {"MnRptSBal", "MnRptSum", N_("&Balances..."),       "",   5,   H::kSummaries, R::Always,                 false, false, ""},
    {"MnRptSOpe", "MnRptSum", N_("&Operational..."),    "",   6,   H::kSummaries, R::Always,                 false, false, ""},
    {"MnRptSSpe", "MnRptSum", N_("S&pecial..."),        "",   7,   H::kSpecialReport, R::Always,                 false, false, ""},
    {"MnRptTab",  "Mn0Rpt",   N_("&Crosstab..."),       "",   8,   H::kCrosstabReport, R::SeveralSeries,          false, false, ""},
    {"MnRptChq",  "Mn0Rpt",   N_("Che&ques..."),        "",   9,   H::kChequesReport, R::Always,                 false, false, ""},
    {"MnRptPre",  "Mn0Rpt",   N_("Pre&defined..."),     "",   10,  H::kPredefinedReports, R::Always,                 false, false, ""},
    {"MnRptChr",  "Mn0Rpt",   N_("C&harts..."),         "",   0,   H::kCharts,    R::Always,                 false, false, ""},
    {"MnRptLst",  "Mn0Rpt",   N_("&Listings"),          "",   0,   H::kListings,   R::Always,                 true,  false, ""},
    {"MnRptLAcc", "MnRptLst", N_("&Accounts"),          "",   1,   H::kListings,   R::Always,                 false, false, ""},
    {"MnRptLPyr", "MnRptLst", N_("&Payer/Payee's"),     "",   2,   H::kListings,   R::Always,                 false, false, ""},
    {"MnRptLCur", "MnRptLst", N_("&Currencies"),        "",   3,   H::kListings,   R::Always,                 false, false, ""},
    {"MnRptLPre", "MnRptLst", N_("Pre&defined"),        "",   4,   H::kListings,   R::Always,                 false, false, ""},
    {"MnRptLImp", "MnRptLst", N_("&Import History"),    "",   5,   H::kListings,   R::Always,                 false, false, ""},

    {"Mn0Per",    "",         N_("&Period"),            "",   0,   0,   R::UsableAndLevelAbove3,   true,  false, ""},
    {"MnPerOpn",  "Mn0Per",   N_("&Open..."),           "",   0,   H::kPeriodOpen,   R::PeriodClosed,           false, false, ""},
    {"MnPerClo",  "Mn0Per",   N_("&Close..."),          "",   0,   H::kPeriodClose,   R::PeriodOpen,             false, false, ""},
    {"MnPerRat",  "Mn0Per",   N_("&Rates..."),          "",   0,   H::kRates,   R::SeveralCurrencies,      false, true,  ""},
    {"MnPerImp",  "Mn0Per",   N_("&Import..."),         "",   0,   H::kImport, R::LevelAtLeast5NotClosed, false, true,  ""},
    {"MnPerExp",  "Mn0Per",   N_("&Export..."),         "",   0,   H::kImport,   R::Always,                 false, false, ""},

    {"Mn0Set",    "",         N_("&Setup"),             "",   0,   0,   R::Always,                 true,  false, ""},
    {"MnSetAcc",  "Mn0Set",   N_("&Accounts"),          "",   0,   H::kAccounts,   R::LevelAbove3,            true,  false, ""},
    {"MnSetAcc0", "MnSetAcc", "&0",                     "",   0,   H::kAccounts,   R::Always,                 false, false, ""},
    {"MnSetAcc1", "MnSetAcc", "&1",                     "",   0,   H::kAccounts,   R::ProjectUsable,          false, false, ""},
    {"MnSetAcc2", "MnSetAcc", "&2",                     "",   0,   H::kAccounts,   R::ProjectUsable,          false, false, ""},
    {"MnSetAcc3", "MnSetAcc", "&3",                     "",   0,   H::kAccounts,   R::ProjectUsable,          false, false, ""},
    {"MnSetAcc4", "MnSetAcc", "&4",                     "",   0,   H::kAccounts,   R::ProjectUsable,          false, false, ""},
    {"MnSetUsr",  "Mn0Set",   N_("&Users..."),          "",   0,   H::kUsers,   R::ProjectOpen,            false, false, ""},
    {"MnSetCur",  "Mn0Set",   N_("&Currencies..."),     "",   0,   H::kCurrencies,   R::LevelAbove2,            false, false, ""},
    {"MnSetPyr",  "Mn0Set",   N_("&Payer/Payee's..."),  "",   0,   H::kPayers,   R::ProjectOpen,            false, false, ""},
    {"MnSetDes",  "Mn0Set",   N_("&Descriptions..."),   "",   0,   H::kDescriptions,   R::ProjectOpen,            false, false, ""},
    {"MnSetPrf",  "Mn0Set",   N_("Pre&ferences..."),    "",   0,   H::kPreferences,   R::LevelAbove3,            false, true,
        N_("Set user preferences")},
    {"MnSetPrn",  "Mn0Set",   N_("P&rinter..."),        "",   0,   0,   R::Always,                 false, false, ""},

    {"Mn0Hlp",    "",         N_("&Help"),              "",   0,   0,   R::Always,                 true,  false, ""},
    {"MnHlpNdx",  "Mn0Hlp",   N_("&Index"),             "F1", 0,   0,   R::Always,                 false, false, ""},
    {"MnHlpCal",  "Mn0Hlp",   N_("&Calculator"),        "",   0,   0,   R::Always,                 false, false, ""},
    {"MnHlpWeb",  "Mn0Hlp",   N_("Inter&net"),          "",   0,   0,   R::Always,                 false, false, ""},
    {"MnHlpAbt",  "Mn0Hlp",   N_("&About . . ."),       "",   0,   0,   R::Always,                 false, true,  ""},
};
// clang-format on

} // namespace

std::span<const Command> commandTable() { return {std::begin(kCommands), std::end(kCommands)}; }

const Command* findCommand(const QString& name)
{
    for (const Command& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

} // namespace kyo::app
