#pragma once

#include "reports/ReportRun.h"

namespace kyo::reports {

// The builder of every report family that has one, for the program and for
// window-less runs alike, given to the run at construction. A family without
// a builder ends its run with "not available yet".
ReportBuilders reportBuilders();

} // namespace kyo::reports
