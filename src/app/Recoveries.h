#pragma once

#include <QDate>

namespace kyo::store {
class PendingRecovery;
}

namespace kyo::app {

// Every subsystem's handler of operations a copy of KYO may have left
// unfinished (period moves, cancellations, restores, ...). The window-less
// commands recover with all of them, as an opening with windows does.
void addEveryRecovery(store::PendingRecovery& recovery, const QDate& today);

} // namespace kyo::app
