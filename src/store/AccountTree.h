#pragma once

#include "store/ProjectState.h"

#include <QString>

namespace kyo::engine
{
class Table;
}
namespace kyo::platform
{
class Dialogs;
}

namespace kyo::store
{

// What stopped the account-tree check.
namespace TreeFault
{
enum : int {
    None = 0,
    MissingParent = 1, // "Reference to non existing Code"
    Circular = 2, // "Circular Reference": more than nine links climbed
    TooDeep = 3, // "Nesting too deep": a depth of 9 or more
    TypeMismatch = 4, // "Must be same TYPE"
    CurrencyMismatch = 5, // "Must be same Currency" (income and transfer accounts)
    Cancelled = 6, // the user chose Cancel at a repair question
};
}

// The message of a fault code 1 to 5, translated; empty for any other code.
QString AccountTreeMessage(int code);

// What the check needs of the user interface: the dialogs for the repair
// questions (only when ask is set), the status bar, and the current project
// name, shown again at the end and cleared when the user cancels a repair
// (so that an opening in progress fails).
struct AccountTreeUi {
    platform::Dialogs* dialogs = nullptr;
    StatusCallback status;
    QString* projectName = nullptr;
};

// Checks the account tree of one series (0 to 4) or of all five (-1) on the
// table accounts (the accounts table or a scratch copy of it), and derives
// every account's level (ACCLEV) and has-subaccounts flag (ACCHSB); a budget
// of exactly 0 becomes blank. Returns 0 when every checked series is sound,
// else the fault code that stopped it (TreeFault).
//
// Each series is checked in the table's stored order. With ask set, each
// fault is put to the user: OK cuts the faulty account loose from its
// parent (it becomes a top account) and checks the series again, Cancel
// ends the check with 6. Without ask the first fault ends the check,
// leaving the levels and flags of that series as far as the check got.
// The code of the account at which a series stopped is kept in
// state.failingCode, the greatest depth of a sound series in
// state.greatestDepth.
int CheckAccountTree(engine::Table& accounts, ProjectState& state, int series, bool ask, const AccountTreeUi& ui);

} // namespace kyo::store
