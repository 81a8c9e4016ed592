#pragma once

#include <QString>
#include <QStringList>

namespace kyo::store {

struct ProjectCheckResult {
    bool sound = false;
    QStringList lines;  // what was found, in plain words, one finding a line
};

// The checks an opening runs, without a window and without repairing
// anything: the folder, the header (converted from KYOMEM.MEM only when
// convert is set), the voucher numbering of the archive and the current
// vouchers, the series statistics and the account tree of every series.
// What a user or their support runs on a project that will not open.
ProjectCheckResult checkProject(const QString& folder, const QString& programFolder, bool convert);

} // namespace kyo::store
