// The vouchers report and each listing in the preview window, offscreen,
// with a screenshot of each first page.
#define KYO_GUI_TEST
#include "GuiTestSupport.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"
#include "RunFixture.h"

#include "reportengine/PreviewWindow.h"
#include "reports/Listings.h"
#include "reports/ReportBuilders.h"

#include <QLabel>
#include <QTest>

using namespace kyo;
using namespace kyo::test;

namespace {

// Shows what reaches it in the preview window and saves a screenshot.
struct ScreenshotOutput : reports::ReportOutput {
    platform::Dialogs& dialogs;
    QString name;
    QString pageLabel;
    explicit ScreenshotOutput(platform::Dialogs& d) : dialogs(d) {}
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString& caption, int) override
    {
        reportengine::PreviewWindow preview(prepared, { dialogs, {} });
        preview.setWindowTitle(caption);
        preview.resize(900, test::kTallestWindow);
        preview.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&preview));
        pageLabel = preview.findChild<QLabel*>(QStringLiteral("LblPage"))->text();
        saveScreenshot(&preview, name);
        EXPECT_EQ(kyo::platform::helpContextOf(&preview), kyo::app::help::kPreview);
        preview.accept();
        return true;
    }
};

TEST(ReportPreview, VouchersReportGroupedBySortFields)
{
    RunFixture f(60);
    ScreenshotOutput shots(f.dialogs);
    shots.name = QStringLiteral("Preview-vouchers-report");
    f.makeRun(reports::reportBuilders(), &shots);
    // by currency and date, headings and subtotals on both, with details
    f.definition = QStringLiteral("V0CB11111EURST01-01-2431-12-25  abcdefh");
    f.run->RunReport();
    EXPECT_EQ(f.run->delivered(), 1) << f.run->failure().toStdString();
    EXPECT_TRUE(shots.pageLabel.startsWith(QStringLiteral("Page 1 / "))) << shots.pageLabel.toStdString();
}

TEST(ReportPreview, EachListing)
{
    RunFixture f(20);
    ScreenshotOutput shots(f.dialogs);
    reports::Listings listings({ f.app, *f.dm, f.dialogs, shots });
    f.dialogs.acceptPlainBoxes(true);
    const char* names[] = { "accounts", "lists", "currencies", "predefined" };
    for (int tag = 1; tag <= 4; ++tag) {
        shots.name = QStringLiteral("Preview-listing-") + QLatin1String(names[tag - 1]);
        EXPECT_TRUE(listings.RunListing(tag)) << names[tag - 1];
    }
}

} // namespace
