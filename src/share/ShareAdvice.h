#pragma once

#include "share/ShareFiles.h"

#include <QString>

namespace kyo::share {

// What a guarantee is called, and what to change on this file system when it
// does not hold (both translated).
QString guaranteeTitle(const QString& id);
QString adviceFor(const QString& id, const files::MountInfo& mount);

} // namespace kyo::share
