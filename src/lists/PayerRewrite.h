#pragma once

#include <QString>

namespace kyo::lists
{

// How the rewrite of KyoPyr.dbf at the closing of a list went.
enum class RewriteOutcome {
    Done, // the table holds the payers/payees by code, then the descriptions by code
    Busy, // another holder has the table open: it stays as it was
    Failed, // the new table could not be written: the old one stays as it was
};

struct RewriteResult {
    RewriteOutcome outcome = RewriteOutcome::Done;
    QString message; // why it failed
};

// Rewrites KyoPyr.dbf of the project folder (ending with '/') in list order:
// the payers/payees sorted by code, then the descriptions sorted by code;
// entries of any other list letter, and deleted records, are dropped. The
// new table is written beside the old one and renamed over it while the old
// one is held exclusively, so the table is at every moment either the old
// one or the new one, and no other copy of KYO writes into the old one
// meanwhile.
RewriteResult rewritePayerTable(const QString& folder);

} // namespace kyo::lists
