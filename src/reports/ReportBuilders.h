#pragma once

namespace kyo::reports {

class ReportRun;

// Registers the builder of every report family that has one (ReportRun::
// setBuilder), for the program and for window-less runs alike. A family
// without a builder ends its run with "not available yet".
void registerReportBuilders(ReportRun& run);

} // namespace kyo::reports
