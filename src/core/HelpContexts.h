#pragma once

#include <span>

namespace kyo::app
{

// Every help context of KYO: the number of a page help/<LANG>/h<number>.htm.
// A window sets its own (platform::setHelpContext), a menu item carries the
// page of what it opens, a box names the page of the work that asks. F1
// shows the page of the nearest widget that has one. The test
// HelpPages.EveryContextHasItsPageInEveryLanguage checks that every context
// here has a page in every language, and every page a context.
namespace help
{
inline constexpr int kMainWindow = 101;
inline constexpr int kVoucherEntry = 103;
inline constexpr int kVoucherBrowse = 104;
inline constexpr int kVoucherCancel = 105;
inline constexpr int kNewProject = 114;
inline constexpr int kBackupRestore = 118;
inline constexpr int kCurrencies = 128;
inline constexpr int kRates = 129;
inline constexpr int kPreferences = 132;
inline constexpr int kImport = 137;
inline constexpr int kVouchersReport = 141;
inline constexpr int kBooksReport = 142;
inline constexpr int kSummaries = 143;
inline constexpr int kSpecialReport = 144;
inline constexpr int kCrosstabReport = 145;
inline constexpr int kChequesReport = 146;
inline constexpr int kPredefinedReports = 147;
inline constexpr int kCharts = 148;
inline constexpr int kProjects = 150;
inline constexpr int kAccounts = 151;
inline constexpr int kUsers = 152;
inline constexpr int kPayers = 153;
inline constexpr int kDescriptions = 154;
inline constexpr int kFilterBuilder = 155;
inline constexpr int kBalanceCalculation = 156;
inline constexpr int kPeriodClose = 157;
inline constexpr int kPeriodOpen = 158;
inline constexpr int kListings = 159;
inline constexpr int kPreview = 160;
inline constexpr int kShareCheck = 161;
// no window: the page of the commands that run without one
inline constexpr int kCommandLine = 170;

inline constexpr int kAll[] = { kMainWindow, kVoucherEntry, kVoucherBrowse, kVoucherCancel, kNewProject,
    kBackupRestore, kCurrencies, kRates, kPreferences, kImport, kVouchersReport, kBooksReport, kSummaries,
    kSpecialReport, kCrosstabReport, kChequesReport, kPredefinedReports, kCharts, kProjects, kAccounts, kUsers, kPayers,
    kDescriptions, kFilterBuilder, kBalanceCalculation, kPeriodClose, kPeriodOpen, kListings, kPreview, kShareCheck,
    kCommandLine };

// Every context above, for the pages' test and the contents.
inline std::span<const int> all() { return kAll; }
} // namespace help

} // namespace kyo::app
