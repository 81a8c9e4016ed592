#pragma once

#include "store/ProjectHeader.h"

#include <QDate>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace kyo::store {
struct PendingRecord;
class PendingRecovery;
}

namespace kyo::newproject {

// The kinds of intent file the making and the completion of a new project
// leave while they work.
inline constexpr const char* kMakingKind = "new-project";
inline constexpr const char* kCompletionKind = "new-project-complete";

// The tables a new project gets, in the order they are copied: the accounts,
// currencies, lists and predefined reports come from the source (the open
// project, or the program folder's templates), the voucher tables are always
// the empty templates. The header is written last: until it stands, the
// folder is no project.
inline constexpr int kSourceFiles[] = { 2, 3, 5, 7 };
inline constexpr int kTemplateFiles[] = { 1, 4, 6 };

// Everything the first run needs to fill a folder.
struct MakeJob {
    QString folder;        // the new project folder, ending with '/'
    QString sourceFolder;  // the project copied, or the program folder for templates
    QString programFolder; // the empty voucher tables
    bool copied = false;
    // The header the new project gets (h_Niew 3 in any case); for a copy the
    // source's header with its title emptied.
    store::ProjectHeader header;
    // Optional: fills ACCPER of the new project's accounts (the path given)
    // with the source's period amounts; false when the user cancelled.
    std::function<bool(const QString& accountsPath)> balances;
    // Optional: writes the source's header (its period closed); runs only
    // once the new project is whole. False when it could not be written.
    std::function<bool()> sourceHeader;
    // The list entry: name at the top of the list in settingsFile.
    QString settingsFile;
    QString name;
    // Optional: told the share of the tables copied after each; false asks
    // for a stop, which removes what was copied (a cancel).
    std::function<bool(double done)> progress;
};

enum class MakeOutcome { Made, Cancelled };

// Copies the tables, writes the header and enters the project in the list,
// as one operation: a failure (an EngineError, "Error copying " + folder +
// file for a copy that failed) or a cancel removes every file this run
// wrote into the folder before it returns; a kill is undone, or the made
// project kept, by recoverMaking when the folder is next opened or chosen.
MakeOutcome makeProject(const MakeJob& job);

// What the completion fixes for good.
struct Completion {
    QString title;      // h_Proj
    QString code;       // h_Fosc, without the leading "*"
    int months = 1;     // h_Peri
    QDate startDate;    // StartDate, the first day of a period
    QString currency;   // the reference currency, 3 characters
    int decimals = 2;   // 0 or 2
};

// The currencies of a currency table in order of first appearance, each
// with its decimals.
std::vector<std::pair<QString, int>> currencyList(const QString& currencyTable);

// The completion of a new project (h_Niew 3) in its folder: the accounts
// carry their period amounts as balances, a copied project with balances
// gets its opening vouchers, the currency table starts again at rate 1 on
// the starting date, and the header is written with h_Niew 2. One
// operation: the tables are saved first, and a failure, or a kill found by
// recoverCompletion, puts them back with the header still at 3, so the
// completion can run again from the start. EngineError when it failed.
// Returns the header written.
store::ProjectHeader completeProject(const QString& folder, const Completion& completion, const QDate& today);

// The recovery handlers of both kinds.
QString recoverMaking(const store::PendingRecord& record);
QString recoverCompletion(const store::PendingRecord& record, const QDate& today);
void registerNewProjectRecovery(store::PendingRecovery& recovery, const QDate& today);

} // namespace kyo::newproject
