#define KYO_GUI_TEST
#include "support/GuiTestSupport.h"
#include "RunFixture.h"

#include "reportengine/PreviewWindow.h"
#include "reports/ReportDialog.h"
#include "reports/TFrmRpt.h"
#include "engine/DbfFile.h"
#include "store/TableLayouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kyo;
using namespace kyo::test;
using reports::ReportDialog;
using reports::TFrmRpt;

namespace {

struct Window : RunFixture {
    std::vector<QString> filterAsked;
    std::optional<QString> filterAnswer;
    ReportDialog dialog { ReportDialog::Context { app, *dm, *session, dialogs, definition,
        [] { return QStringList { QStringLiteral("EUR"), QStringLiteral("USD") }; },
        [this](const QString&, const QString& table, const QString& start) {
            filterAsked.push_back(table + QLatin1Char('|') + start);
            return filterAnswer;
        } } };
    TFrmRpt window { dialog, *dm };

    Window() : RunFixture(20) { run->ResetAccCursor(); }
    template <typename T> T* child(const char* name) { return window.findChild<T*>(QString::fromLatin1(name)); }
    bool visible(const char* name) { return child<QWidget>(name)->isVisible(); }
    void open(const QString& text)
    {
        definition = text;
        window.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void choose(const char* box, int index)
    {
        auto* b = child<QComboBox>(box);
        b->setCurrentIndex(index);
        emit b->activated(index);
    }
};

TEST(TFrmRpt, AccountFamilyChecksAndPreviews)
{
    Window w;
    w.app.userLevel = 5;
    w.open(QStringLiteral("S00000000EURSC01-01-0501-01-05  "));
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Report Definition"));
    EXPECT_EQ(w.child<QLabel>("LblTitle")->text(), QStringLiteral("Summary"));
    EXPECT_TRUE(w.visible("PnlDef"));
    EXPECT_FALSE(w.visible("PnlVou"));
    EXPECT_TRUE(w.visible("PnlSav"));
    EXPECT_FALSE(w.visible("CmbSerH"));
    // no type ticked yet: Preview and Print wait for one
    EXPECT_FALSE(w.child<QPushButton>("BtnOK1")->isEnabled());
    w.child<QCheckBox>("ChkInc")->click();
    EXPECT_TRUE(w.child<QPushButton>("BtnOK1")->isEnabled());
    EXPECT_EQ(w.child<QComboBox>("CmbCua")->count(), 3);
    saveScreenshot(&w.window, QStringLiteral("TFrmRpt-summary"));
    // the Filter choice asks the filter builder
    w.filterAnswer = QStringLiteral("AccLev < 2");
    w.choose("CmbAofV", 2);
    ASSERT_EQ(w.filterAsked.size(), 1u);
    EXPECT_EQ(w.child<QLabel>("LblSlV")->text(), QStringLiteral("AccLev < 2"));
    w.child<QPushButton>("BtnOK1")->click();
    EXPECT_EQ(w.window.result(), QDialog::Accepted);
    EXPECT_TRUE(w.definition.stored().startsWith(QStringLiteral("S0011"))) << w.definition.stored().toStdString(); // the horizontal series never equals the vertical one
    EXPECT_TRUE(w.definition.stored().endsWith(QStringLiteral(" AccLev < 2")));
}

TEST(TFrmRpt, CrosstabShowsBothSidesAndTheAccountBox)
{
    Window w;
    w.open(QStringLiteral("C00100000EURSC01-01-0501-01-05  \\vh/"));
    EXPECT_TRUE(w.visible("CmbSerH"));
    EXPECT_TRUE(w.visible("CmbAofH"));
    EXPECT_TRUE(w.visible("EdtLvH"));
    EXPECT_EQ(w.child<QLabel>("LblSrV")->text(), QStringLiteral("Series V"));
    w.choose("CmbAofV", 1);
    EXPECT_TRUE(w.visible("BoxAcc"));
    QTest::keyClick(w.child<QWidget>("dbgAcc"), Qt::Key_F5);
    EXPECT_EQ(w.child<QLabel>("LblTgs")->text(), QStringLiteral("22")); // every expense account of series 0
    saveScreenshot(&w.window, QStringLiteral("TFrmRpt-crosstab-accounts"));
    w.child<QPushButton>("BtnGrd")->click();
    EXPECT_FALSE(w.visible("BoxAcc"));
    EXPECT_TRUE(w.dialog.verticalText().startsWith(QStringLiteral("@TAG")));
    EXPECT_EQ(w.dialog.verticalText().size(), 4 + 22 * 8);
    w.window.reject();
}

TEST(TFrmRpt, TheAccountBoxOfSpecialAndChequesOpensWithTheKeyboardInItsGrid)
{
    struct Case {
        const char* definition;
        Qt::Key key;
        const char* screenshot;
    };
    for (const Case c : { Case { "E00000000EURSC01-01-0501-01-05  ", Qt::Key_A, "TFrmRpt-special-accounts" },
             Case { "Q00110000EURSC01-01-0501-01-05  ", Qt::Key_Space, "TFrmRpt-cheques-accounts" } }) {
        Window w;
        w.open(QString::fromLatin1(c.definition));
        const QSize alone = w.window.size();
        // after a family with more controls the window is laid out afresh,
        // with no room left over for controls this one does not use
        w.window.reject();
        w.open(QStringLiteral("V0@00000EURSC01-01-0501-01-05  abcd"));
        w.window.reject();
        w.open(QString::fromLatin1(c.definition));
        EXPECT_LE(w.window.height(), alone.height()) << c.definition;
        EXPECT_LE(w.window.width(), alone.width()) << c.definition;
        if (c.key == Qt::Key_Space)
            saveScreenshot(&w.window, QStringLiteral("TFrmRpt-cheques"));
        w.child<QPushButton>("BtnSel")->click();
        ASSERT_TRUE(w.visible("BoxAcc")) << c.definition;
        EXPECT_EQ(QApplication::focusWidget(), w.child<QWidget>("dbgAcc")) << c.definition;
        // the first key tags without a click into the grid
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(w.child<QLabel>("LblTgs")->text(), QStringLiteral("1")) << c.definition;
        saveScreenshot(&w.window, QString::fromLatin1(c.screenshot));
        w.window.reject();
    }
}

TEST(TFrmRpt, VouchersArrangeFields)
{
    Window w;
    w.open(QStringLiteral("V0@@00000EURSC01-01-0501-01-05  "));
    EXPECT_TRUE(w.visible("PnlVou"));
    EXPECT_FALSE(w.visible("PnlDef"));
    EXPECT_EQ(w.child<QLabel>("LblErr")->text(), QStringLiteral("No Vouchers!"));
    auto* available = w.child<QListWidget>("LstV01");
    ASSERT_GT(available->count(), 5);
    w.child<QPushButton>("BtnV2R")->click();
    w.child<QPushButton>("BtnV2R")->click();
    EXPECT_EQ(w.child<QListWidget>("LstV02")->count(), 2);
    EXPECT_TRUE(w.child<QPushButton>("BtnOK2")->isEnabled());
    EXPECT_TRUE(w.child<QCheckBox>("ChkDts")->isChecked());
    EXPECT_FALSE(w.child<QCheckBox>("ChkDts")->isEnabled());
    saveScreenshot(&w.window, QStringLiteral("TFrmRpt-vouchers"));
    w.child<QPushButton>("BtnOK2")->click();
    EXPECT_EQ(w.dialog.outputMode(), 2);
    EXPECT_EQ(w.definition.stored().size(), 34);
}

TEST(TFrmRpt, PredefinedListsTheStoredReports)
{
    Window w;
    w.open(QStringLiteral("P10000000EURSC01-01-0501-01-05  "));
    EXPECT_TRUE(w.visible("BoxPre"));
    auto* list = w.child<QListWidget>("LstPre");
    ASSERT_GT(list->count(), 1);
    EXPECT_FALSE(w.child<QPushButton>("BtnOK1")->isEnabled());
    list->item(0)->setSelected(true);
    EXPECT_TRUE(w.child<QPushButton>("BtnOK1")->isEnabled());
    saveScreenshot(&w.window, QStringLiteral("TFrmRpt-predefined"));
    w.window.reject();
}

TEST(Preview, PagesZoomAndSaving)
{
    Window w;
    reports::TFrmQ1V layout;
    const QString folder = w.demo;
    engine::DbfFile::create(folder + QStringLiteral("NixPrv.dbf"), store::flatVoucherLayout());
    engine::Table& t = layout.table();
    t.setFolder(folder);
    t.setFileName(QStringLiteral("NixPrv.dbf"));
    t.open();
    for (int n = 1; n <= 200; ++n)
        t.appendRecord({ engine::Value(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))), engine::Value(QDate(2005, 1, n % 28 + 1)),
            engine::Value(QStringLiteral("EUR")), engine::Value(n * 2.5), engine::Value(QStringLiteral("Payee")),
            engine::Value(QStringLiteral("Line %1").arg(n)) });
    layout.placeColumns(QStringLiteral("00010503"), QStringLiteral("060080300100"));
    for (int c : { 0, 1, 5, 3 })
        layout.header(c).caption = QStringLiteral("Col %1").arg(c);
    layout.report().title = QStringLiteral("Vouchers");
    layout.report().control(QStringLiteral("LblPrj")).caption = QStringLiteral("Demo project");
    reportengine::Control& pages = layout.report().control(QStringLiteral("XprPag"));
    pages.left = 1132;
    reportengine::PreparedReport prepared = reportengine::Prepare(layout.report());
    pages.expression = reports::ReportRun::PageCountExpr(prepared.pageCount());
    ASSERT_GT(prepared.pageCount(), 2);

    QString lastFolder;
    reportengine::PreviewWindow preview(prepared, { w.dialogs, {}, {}, 146, &lastFolder });
    preview.setWindowTitle(QStringLiteral("Preview : Vouchers"));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const double fitted = preview.zoom();
    EXPECT_LT(fitted, 1.5);
    QTest::keyClick(&preview, Qt::Key_PageDown);
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::keyClick(&preview, Qt::Key_End);
    EXPECT_EQ(preview.currentPage(), prepared.pageCount() - 1);
    EXPECT_FALSE(preview.findChild<QPushButton*>(QStringLiteral("BtnNext"))->isEnabled());
    QTest::keyClick(&preview, Qt::Key_Home);
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(preview.findChild<QLabel*>(QStringLiteral("LblPage"))->text(),
        QStringLiteral("Page 1 / %1").arg(prepared.pageCount()));
    saveScreenshot(&preview, QStringLiteral("Preview-flat"));
    preview.findChild<QPushButton*>(QStringLiteral("BtnZoomIn"))->click();
    EXPECT_GT(preview.zoom(), fitted);

    const QString pdf = w.root.path() + QStringLiteral("/out.pdf");
    const QString xlsx = w.root.path() + QStringLiteral("/out.xlsx");
    w.dialogs.answerFile(pdf);
    preview.findChild<QPushButton*>(QStringLiteral("BtnPdf"))->click();
    EXPECT_TRUE(QFile::exists(pdf));
    // the export offers the folder the PDF went to, and a later preview does too
    EXPECT_EQ(lastFolder, w.root.path());
    w.dialogs.answerFile(xlsx);
    preview.findChild<QPushButton*>(QStringLiteral("BtnExport"))->click();
    EXPECT_TRUE(QFile::exists(xlsx));
    ASSERT_EQ(w.dialogs.records().size(), 2u);
    EXPECT_EQ(w.dialogs.records().back().file.folder, w.root.path());
    preview.accept();
    reportengine::PreviewWindow later(prepared, { w.dialogs, {}, {}, 146, &lastFolder });
    w.dialogs.answerFile(std::nullopt);
    later.findChild<QPushButton*>(QStringLiteral("BtnPdf"))->click();
    EXPECT_EQ(w.dialogs.records().back().file.folder, w.root.path());
}

} // namespace
