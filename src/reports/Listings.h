#pragma once

#include "reports/TFrmQ1L.h"

#include <QString>
#include <array>

namespace kyo::app {
struct AppState;
}
namespace kyo::platform {
class Dialogs;
}
namespace kyo::store {
class TDM1;
}

namespace kyo::reports {

class ReportOutput;

// The five listings, each one project table printed straight from one
// statement on the list layout, always to the preview (in a window-less run:
// to the output file):
//   1 accounts of the series in use, grouped by series
//   2 payers/payees and descriptions, grouped by kind
//   3 currencies with their rates
//   4 predefined reports (the runnable keys, below "a")
//   5 import history, grouped by source project
class Listings {
public:
    struct Context {
        app::AppState& app;
        store::TDM1& dm;
        platform::Dialogs& dialogs;
        ReportOutput& output; // where the prepared listing goes (always shown as a preview)
    };
    explicit Listings(Context context) : ctx_(context) {}

    // Builds, checks and shows one listing (tag 1 to 5). An empty result
    // says "No records"; an error of the table engine is shown. True when the
    // listing reached the output.
    bool RunListing(int tag);

    // The listing's statement; seriesCount as the project's series
    // statistics hold it (a series of count 0 is left out of the accounts).
    static QString statement(int tag, const std::array<int, 5>& seriesCount);
    // A tag from a listing's name (accounts, lists, currencies, predefined,
    // imports); 0 for any other.
    static int tagOfName(const QString& name);

    TFrmQ1L& layout() { return layout_; }

private:
    Context ctx_;
    TFrmQ1L layout_;
};

} // namespace kyo::reports
