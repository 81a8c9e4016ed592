// Compiled only by the test layers_refuse_climbing_include, which expects the
// second include to fail: the store's targets do not link the reports.
#include "store/ProjectSession.h"
#include "reports/ReportRun.h"
