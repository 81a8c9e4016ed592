// The voucher window's browse modes driven offscreen by object name: Form
// view on the archive with the navigator and the page keys, Table view
// sorted by a column title keeping the current voucher, Find and the filter.
#include "GuiTestSupport.h"
#include "VoucherFixture.h"

#include "core/NumberFormat.h"
#include "vouchers/TFrmVouBrowse.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherNumbering.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;

namespace
{

void shoot(QWidget& w, const char* name)
{
    saveScreenshot(&w, QString::fromLatin1(name));
}

template <typename T> T* child(QWidget& w, const char* name)
{
    auto* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QString textOf(QWidget& w, const char* name)
{
    auto* e = w.findChild<QLineEdit*>(QString::fromLatin1(name));
    return e ? e->text() : QString();
}

// A browse window over the fixture's project, with a filter builder that answers from a queue.
struct BrowseWindow {
    VoucherFixture& f;
    vouchers::VoucherBrowse browse;
    std::vector<std::optional<QString>> filterAnswers;
    std::vector<filter::FilterRequest> filterRequests;
    vouchers::TFrmVouBrowse window;

    explicit BrowseWindow(VoucherFixture& fixture)
        : f(fixture)
        , browse(f.app, *f.dm, *f.session, f.dialogs, *f.printing)
        , window(*f.entry, browse,
              [this](const filter::FilterRequest& request) {
                  filterRequests.push_back(request);
                  std::optional<QString> answer = filterAnswers.front();
                  filterAnswers.erase(filterAnswers.begin());
                  return answer;
              },
              f.app, nullptr)
    {
    }
    ~BrowseWindow()
    {
        browse.close();
        f.entry->close();
    }
    void open(vouchers::TableChoice table)
    {
        window.prepare(table);
        window.resize(900, 720);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

Row booked(int number, double amount)
{
    Row row = voucherRow(vouchers::voucherNumberText(number), QDate(2026, 12, 1), amount);
    row[VOUDES] = QStringLiteral("Voucher %1").arg(number);
    row[VOUWHO] = QStringLiteral("Payer %1").arg(number % 3);
    row[VOUA0D] = QStringLiteral("600000");
    row[VOUA0C] = QStringLiteral("100000");
    row[VOUA1D] = QStringLiteral("P1F");
    row[VOUA1C] = QStringLiteral("P1T");
    return row;
}

VoucherFixture::Options currentVouchers(const std::vector<Row>& rows)
{
    VoucherFixture::Options options;
    options.current = &rows;
    return options;
}

// A project whose current vouchers are the rows, browsed from the first of them.
struct CurrentBrowse {
    VoucherFixture f;
    BrowseWindow b;

    explicit CurrentBrowse(const std::vector<Row>& rows)
        : f(currentVouchers(rows))
        , b(f)
    {
        b.open(vouchers::TableChoice::Current);
    }
};

} // namespace

TEST(TFrmVouBrowse, FormViewOnTheArchiveShowsOneVoucherReadOnlyAndMovesWithTheNavigatorAndPageKeys)
{
    VoucherFixture f;
    const auto archive = readTable(f.project + QStringLiteral("KyoVob.dbf"));
    ASSERT_GT(archive.size(), 3u);
    BrowseWindow b(f);
    b.open(vouchers::TableChoice::Archive);
    QWidget& w = b.window;
    EXPECT_TRUE(child<QWidget>(w, "PnlCmd")->isVisible());
    EXPECT_TRUE(child<QWidget>(w, "DBNavVou")->isVisible());
    EXPECT_TRUE(child<QWidget>(w, "PnlTop")->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "PnlSav")->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "DbgVou")->isVisible());
    EXPECT_TRUE(child<QLineEdit>(w, "FVAmt")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(w, "FVNum")->isEnabled());
    // the archive is never edited: the button reprints
    EXPECT_EQ(child<QPushButton>(w, "BtnEdt")->text(), QStringLiteral("&Reprint"));
    EXPECT_EQ(textOf(w, "FVNum"), trimmed(archive.front()[VOUNUM]));
    const QString expectedLine = QStringLiteral("This period has %1 vouchers  [%2 - %3]")
                                     .arg(archive.size())
                                     .arg(trimmed(archive.front()[VOUNUM]), trimmed(archive.back()[VOUNUM]));
    EXPECT_EQ(child<QLabel>(w, "LblSta")->text(), expectedLine);

    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(textOf(w, "FVNum"), trimmed(archive[1][VOUNUM]));
    QTest::mouseClick(child<QPushButton>(w, "NavNext"), Qt::LeftButton);
    EXPECT_EQ(textOf(w, "FVNum"), trimmed(archive[2][VOUNUM]));
    QTest::keyClick(&w, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(textOf(w, "FVNum"), trimmed(archive.back()[VOUNUM]));
    QTest::keyClick(&w, Qt::Key_PageUp);
    EXPECT_EQ(textOf(w, "FVNum"), trimmed(archive[archive.size() - 2][VOUNUM]));
    QTest::keyClick(&w, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(textOf(w, "FVNum"), trimmed(archive.front()[VOUNUM]));
    // a series-0 account shows in its edit; the amount in two decimals
    EXPECT_EQ(textOf(w, "FVA0D"), trimmed(archive.front()[VOUA0D]));
    EXPECT_EQ(textOf(w, "FVAmt"), platform::formatNumber(archive.front()[VOUAMT].toDouble(), QStringLiteral("#,##0.00")));

    // entering an input picks the find column; Find with the number pads it
    child<QLineEdit>(w, "FVDat")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(b.browse.findColumn(), VOUDAT);
    child<QLineEdit>(w, "FVNum")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(b.browse.findColumn(), VOUNUM);
    const QString third = trimmed(archive[2][VOUNUM]);
    auto* find = child<QLineEdit>(w, "EdtFnd");
    find->setFocus();
    QTest::keyClicks(find, QString::number(third.toInt()));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(textOf(w, "FVNum"), third);
    shoot(w, "TFrmVouBrowse-form-archive");
}

TEST(TFrmVouBrowse, TableViewSortedByAmountKeepsTheCurrentVoucherAndTheFilterNarrowsIt)
{
    std::vector<Row> rows;
    for (int n = 1; n <= 30; ++n)
        rows.push_back(booked(n, (n * 37) % 31 * 125.5 + 0.25));
    CurrentBrowse browsing(rows);
    VoucherFixture& f = browsing.f;
    BrowseWindow& b = browsing.b;
    QWidget& w = b.window;
    QTest::keyClick(&w, Qt::Key_PageDown);
    QTest::keyClick(&w, Qt::Key_PageDown);
    ASSERT_EQ(textOf(w, "FVNum"), QStringLiteral("00003"));
    QTest::mouseClick(child<QPushButton>(w, "BtnBrw"), Qt::LeftButton);
    auto* grid = child<QTableView>(w, "DbgVou");
    ASSERT_TRUE(grid->isVisible());
    EXPECT_FALSE(child<QWidget>(w, "PnlTop")->isVisible());
    EXPECT_EQ(child<QPushButton>(w, "BtnBrw")->text(), QStringLiteral("F&orm"));
    QAbstractItemModel* model = grid->model();
    EXPECT_EQ(model->rowCount(), 30);
    EXPECT_EQ(model->columnCount(), 20);
    EXPECT_EQ(model->index(grid->currentIndex().row(), VOUNUM).data().toString(), QStringLiteral("00003"));

    // a click on the amount's title sorts by it and keeps voucher 00003 current
    const QRect title(grid->horizontalHeader()->sectionViewportPosition(VOUAMT), 0,
        grid->horizontalHeader()->sectionSize(VOUAMT), grid->horizontalHeader()->height());
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(b.browse.sortField(), QStringLiteral("VOUAMT"));
    const int row = grid->currentIndex().row();
    EXPECT_EQ(model->index(row, VOUNUM).data().toString(), QStringLiteral("00003"));
    EXPECT_TRUE(model->headerData(VOUAMT, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->headerData(VOUNUM, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    // the rows run by amount, as a sort of the written amounts says
    std::vector<std::pair<double, QString>> expected;
    for (const Row& r : rows)
        expected.emplace_back(r[VOUAMT].toDouble(), trimmed(r[VOUNUM]));
    std::stable_sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(model->index(i, VOUAMT).data().toString(),
            QLocale(QLocale::English).toString(expected[static_cast<size_t>(i)].first, 'f', 2))
            << i;
    shoot(w, "TFrmVouBrowse-table-by-amount");

    // the wheel over the grid moves one record
    QWheelEvent wheel(QPointF(20, 40), grid->viewport()->mapToGlobal(QPointF(20, 40)), {}, QPoint(0, -120),
        Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_EQ(grid->currentIndex().row(), row + 1);

    // the filter builder's expression narrows the result and the status line says so
    b.filterAnswers.push_back(QStringLiteral("VOUAMT > 2000"));
    QTest::mouseClick(child<QPushButton>(w, "BtnFlt"), Qt::LeftButton);
    ASSERT_EQ(b.filterRequests.size(), 1u);
    EXPECT_EQ(b.filterRequests[0].tablePath, f.project + QStringLiteral("KyoVou.dbf"));
    const auto over = std::count_if(expected.begin(), expected.end(), [](auto& e) { return e.first > 2000; });
    EXPECT_EQ(model->rowCount(), over);
    EXPECT_TRUE(child<QLabel>(w, "LblSta")->text().startsWith(
        QStringLiteral("This period has %1 vouchers <Filter>  [").arg(over)));
}

TEST(TFrmVouBrowse, EditRunsTheEntryInTheFormAndSaveOrCancelComesBackToFormViewOnTheVoucher)
{
    std::vector<Row> rows;
    for (int n = 1; n <= 3; ++n) {
        rows.push_back(booked(n, 100.0 * n));
        // a voucher of the open period, which the entry's checks let through
        rows.back()[VOUDAT] = QDate(2025, 1, 10);
    }
    CurrentBrowse browsing(rows);
    VoucherFixture& f = browsing.f;
    BrowseWindow& b = browsing.b;
    QWidget& w = b.window;
    QTest::keyClick(&w, Qt::Key_PageDown);
    ASSERT_EQ(textOf(w, "FVNum"), QStringLiteral("00002"));
    ASSERT_EQ(f.session->period.firstDay, QDate(2025, 1, 1));
    ASSERT_EQ(child<QPushButton>(w, "BtnEdt")->text(), QStringLiteral("&Edit"));

    const auto edit = [&] {
        QTest::mouseClick(child<QPushButton>(w, "BtnEdt"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(child<QWidget>(w, "PnlSav")->isVisible());
        EXPECT_FALSE(child<QWidget>(w, "PnlCmd")->isVisible());
        EXPECT_FALSE(child<QLineEdit>(w, "FVAmt")->isReadOnly());
        auto* amount = child<QLineEdit>(w, "FVAmt");
        amount->setFocus();
        QApplication::processEvents();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("250.5"));
        QTest::keyClick(amount, Qt::Key_Return);
        QApplication::processEvents();
    };
    const auto backInFormView = [&] {
        EXPECT_TRUE(child<QWidget>(w, "PnlCmd")->isVisible());
        EXPECT_FALSE(child<QWidget>(w, "PnlSav")->isVisible());
        EXPECT_TRUE(child<QLineEdit>(w, "FVAmt")->isReadOnly());
        EXPECT_EQ(textOf(w, "FVNum"), QStringLiteral("00002"));
    };

    // Cancel leaves the voucher as it was
    edit();
    shoot(w, "TFrmVouBrowse-edit");
    QTest::mouseClick(child<QPushButton>(w, "BtnEsc"), Qt::LeftButton);
    QApplication::processEvents();
    backInFormView();
    EXPECT_DOUBLE_EQ(f.current()[1][VOUAMT].toDouble(), 200.0);

    // Save writes it and shows it again in Form view
    edit();
    QTest::mouseClick(child<QPushButton>(w, "BtnOK1"), Qt::LeftButton);
    QApplication::processEvents();
    backInFormView();
    EXPECT_DOUBLE_EQ(f.current()[1][VOUAMT].toDouble(), 250.5);
    EXPECT_EQ(textOf(w, "FVAmt"), QStringLiteral("250.50"));
}
