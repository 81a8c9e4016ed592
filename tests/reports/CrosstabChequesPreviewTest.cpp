#define KYO_GUI_TEST
#include "GuiTestSupport.h"
#include "RunFixture.h"

#include "currency/Currencies.h"
#include "reportengine/PreviewWindow.h"
#include "platform/HelpContext.h"
#include "reports/QtReportOutput.h"
#include "reports/ReportBuilders.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace kyo;
using namespace kyo::test;

namespace {

// A report of a family run to the program's own output: the modal preview
// opens with its caption; the test looks at it, saves a screenshot and
// closes it.
struct Previewed : RunFixture {
    currency::Currencies currencies { dm->TblCur, session->header.currency };
    reports::QtReportOutput qtOutput { app, dialogs, nullptr };
    QString caption;
    QString pageText;
    int helpContext = 0;

    Previewed() : RunFixture(400)
    {
        currencies.LoadCurList();
        makeRun(reports::reportBuilders(), &qtOutput, &currencies);
    }
    void preview(const QString& text, const QString& screenshot)
    {
        definition = text;
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<reportengine::PreviewWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            caption = window->windowTitle();
            helpContext = platform::helpContextOf(window->findChild<QWidget*>(QStringLiteral("BtnClose")));
            pageText = window->findChild<QLabel*>(QStringLiteral("LblPage"))->text();
            saveScreenshot(window, screenshot);
            window->accept();
        });
        run->RunReport();
    }
};

TEST(CrosstabChequesPreview, BothReportsInTheProgramsPreview)
{
    Previewed w;
    w.preview(QStringLiteral("C01000012EURST01-01-2431-12-25  "), QStringLiteral("Preview-crosstab"));
    EXPECT_EQ(w.caption, QStringLiteral("Preview : Crosstab"));
    // F1 in the preview opens the report's page
    EXPECT_EQ(w.helpContext, 145);
    EXPECT_EQ(w.pageText, QStringLiteral("Page 1 / 4"));
    w.preview(QStringLiteral("Q00011100EURST01-01-2431-12-25  @TAG") + QChar(0xBB) + QStringLiteral("01110  "),
        QStringLiteral("Preview-cheques"));
    EXPECT_EQ(w.caption, QStringLiteral("Preview : Cheques"));
    EXPECT_EQ(w.helpContext, 146);
    EXPECT_TRUE(w.pageText.startsWith(QStringLiteral("Page 1 / "))) << w.pageText.toStdString();
    EXPECT_TRUE(w.run->failure().isEmpty()) << w.run->failure().toStdString();
}

} // namespace
