#include "SessionFixture.h"

#include "import/TFrmImp.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace kyo;
using namespace kyo::test;
using import::ImportMode;

namespace
{

struct ImportWindow {
    QWidget main;
    SessionFixture f;
    std::unique_ptr<import::TFrmImp> window;

    ImportWindow()
        : f(12)
    {
        main.setGeometry(100, 80, 801, 601);
        main.show();
        EXPECT_TRUE(f.open());
        window = std::make_unique<import::TFrmImp>(*f.logic, f.dialogs, &main);
        f.logic->open();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~ImportWindow() { window.reset(); }
    template <typename T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const { return child<QWidget>(name)->isVisible(); }
};

} // namespace

TEST(TFrmImp, SetupShowsTheSourceTheSeriesAndTheRange)
{
    ImportWindow w;
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("Import"));
    EXPECT_TRUE(w.child<QPushButton>("BtnSet")->isChecked());
    EXPECT_FALSE(w.child<QPushButton>("BtnHis")->isEnabled()); // no history yet
    EXPECT_FALSE(w.child<QPushButton>("BtnAut")->isEnabled());
    EXPECT_FALSE(w.shown("NavImp"));
    EXPECT_FALSE(w.shown("PnlAut"));
    EXPECT_TRUE(w.shown("BtnBrw"));

    // the source typed and left: the range is the source's whole range
    w.child<QLineEdit>("EdtSrc")->setText(w.f.source);
    w.f.logic->leaveSource(w.f.source, QString(), QString());
    const std::vector<Row> vouchers = readTable(w.f.source + QStringLiteral("KyoVou.dbf"));
    EXPECT_EQ(w.child<QLineEdit>("EdtVs0")->text(), vouchers.front()[store::VoucherField::VOUNUM].toString());
    EXPECT_EQ(w.child<QLineEdit>("EdtVs1")->text(), vouchers.back()[store::VoucherField::VOUNUM].toString());
    EXPECT_EQ(w.child<QLabel>("LblPrj")->text(), w.f.logic->settings.project);

    // series 0 copies, its level box is narrow; Specify gets the wide account box
    EXPECT_FALSE(w.child<QComboBox>("CmbSr0")->isEnabled());
    EXPECT_EQ(w.child<QLabel>("LblDt0")->text(), QStringLiteral("Level"));
    EXPECT_EQ(w.child<QComboBox>("CmbDt0")->width(), 40);
    EXPECT_FALSE(w.shown("CmbDt1")); // Ignore
    w.f.logic->setSeriesAction(1, import::SeriesAction::Specify);
    EXPECT_EQ(w.child<QLabel>("LblDt1")->text(), QStringLiteral("Account "));
    EXPECT_EQ(w.child<QComboBox>("CmbDt1")->width(), 120);
    w.f.logic->setSeriesDetail(1, w.f.logic->expenseChoices(1).value(0));
    w.child<QCheckBox>("ChkSum")->click();
    EXPECT_EQ(w.child<QLineEdit>("EdtVT1")->text(), QStringLiteral("???"));
    EXPECT_TRUE(w.child<QPushButton>("BtnGo1")->isVisible());
    EXPECT_EQ(w.child<QPushButton>("BtnGo1")->text(), QStringLiteral("&Next"));
    saveScreenshot(w.window.get(), QStringLiteral("TFrmImp-Setup"));
}

TEST(TFrmImp, NextShowsTheCountAndProceedEndsInHistory)
{
    ImportWindow w;
    w.f.logic->leaveSource(w.f.source, QString(), QString());
    w.f.logic->settings.levels = QStringLiteral("99999");
    QTest::mouseClick(w.child<QPushButton>("BtnGo1"), Qt::LeftButton);
    ASSERT_TRUE(w.shown("PnlPrn")) << w.f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w.shown("PnlImp"));
    EXPECT_TRUE(w.child<QLabel>("LblCnt")->text().endsWith(QStringLiteral(" vouchers to be imported")));
    EXPECT_EQ(w.child<QPushButton>("BtnGo1")->text(), QStringLiteral("&Proceed"));
    saveScreenshot(w.window.get(), QStringLiteral("TFrmImp-Proceed"));

    w.f.dialogs.acceptPlainBoxes(true);
    w.f.logic->print = import::PrintChoice::Later;
    QTest::mouseClick(w.child<QPushButton>("BtnGo1"), Qt::LeftButton);
    EXPECT_TRUE(w.child<QPushButton>("BtnHis")->isChecked());
    EXPECT_TRUE(w.shown("NavImp"));
    EXPECT_TRUE(w.shown("PnlImp"));
    EXPECT_FALSE(w.child<QWidget>("PnlImp")->isEnabled());
    EXPECT_FALSE(w.child<QPushButton>("BtnGo1")->isEnabled());
    EXPECT_EQ(w.child<QLineEdit>("EdtSrc")->text(), w.f.source);
    EXPECT_TRUE(w.f.printedFrom.isEmpty()); // Later queues without printing
    saveScreenshot(w.window.get(), QStringLiteral("TFrmImp-History"));
}

TEST(TFrmImp, AutomaticTagsRowsWithTheKeys)
{
    ImportWindow w;
    // a history row of the source up to one before its last voucher
    const std::vector<Row> vouchers = readTable(w.f.source + QStringLiteral("KyoVou.dbf"));
    import::ImportSettings row = settingsFor(w.f.source, 1, import::numberOf(vouchers[vouchers.size() - 2][store::VoucherField::VOUNUM].toString()));
    row.sequence = 1;
    row.project = QStringLiteral("DEMO");
    {
        writeTable(w.f.target + QStringLiteral("KyoImp.dbf"), store::importHistoryLayout(), {});
        auto file = engine::DbfFile::open(w.f.target + QStringLiteral("KyoImp.dbf"), engine::OpenMode::Exclusive);
        std::vector<char> rec(static_cast<size_t>(file->recordLength()));
        file->blankRecord(rec.data());
        row.toRecord(*file, rec.data());
        file->append(rec.data());
    }
    w.f.logic->open();
    QTest::mouseClick(w.child<QPushButton>("BtnAut"), Qt::LeftButton);
    ASSERT_TRUE(w.shown("PnlAut")) << w.f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    auto* grid = w.child<QTableWidget>("dbgAut");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 3)->text(), vouchers.back()[store::VoucherField::VOUNUM].toString());
    EXPECT_FALSE(w.child<QPushButton>("BtnGo1")->isEnabled());
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(grid->item(0, 0)->text(), QString(import::kTagMark));
    EXPECT_TRUE(w.child<QPushButton>("BtnGo1")->isEnabled());
    QTest::keyClick(grid, Qt::Key_F6);
    EXPECT_EQ(grid->item(0, 0)->text(), QString());
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(grid->item(0, 0)->text(), QString(import::kTagMark));
    EXPECT_EQ(w.child<QLabel>("LblTag")->text(), QStringLiteral("F9=Tag  F5=All  F6=Clear"));
    saveScreenshot(w.window.get(), QStringLiteral("TFrmImp-Automatic"));
}

TEST(TFrmImp, ATypedSourceCountsHoweverTheFieldIsLeft)
{
    // typed, then Tab to "Browse...", then Next: the typed folder is the source
    ImportWindow w;
    auto* source = w.child<QLineEdit>("EdtSrc");
    source->setFocus();
    QTest::keyClicks(source, w.f.source);
    QTest::keyClick(source, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.child<QPushButton>("BtnBrw"));
    QTest::mouseClick(w.child<QPushButton>("BtnGo1"), Qt::LeftButton);
    EXPECT_TRUE(w.f.dialogs.messageTexts().isEmpty()) << w.f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w.shown("PnlPrn"));
    EXPECT_EQ(w.f.logic->settings.source, w.f.source);
}

TEST(TFrmImp, AWrongSourceIsNamedAndStaysInTheField)
{
    ImportWindow w;
    w.f.dialogs.acceptPlainBoxes(true);
    auto* source = w.child<QLineEdit>("EdtSrc");
    const QString typed = w.f.source + QStringLiteral("nothing-here");
    source->setFocus();
    QTest::keyClicks(source, typed);
    QTest::keyClick(source, Qt::Key_Tab);
    w.child<QPushButton>("BtnGo1")->click();
    ASSERT_EQ(w.f.dialogs.messageTexts().size(), 1);
    EXPECT_EQ(w.f.dialogs.messageTexts().front(), QStringLiteral("KYO data files not found in ") + typed + QLatin1Char('/'));
    EXPECT_EQ(source->text(), typed);
}

TEST(TFrmImp, NextWithoutASourceAsksForOne)
{
    ImportWindow w;
    w.f.dialogs.acceptPlainBoxes(true);
    w.child<QPushButton>("BtnGo1")->click();
    ASSERT_EQ(w.f.dialogs.messageTexts().size(), 1);
    EXPECT_EQ(w.f.dialogs.messageTexts().front(), QStringLiteral("Enter the folder of the project to import from"));
}
