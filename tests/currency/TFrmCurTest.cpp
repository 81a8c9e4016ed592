#include "CurrencyFixture.h"
#include "GuiTestSupport.h"

#include "currency/TFrmCur.h"
#include "platform/DbGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kyo;
using namespace kyo::test;
using currency::CurrencyEditor;
using currency::TFrmCur;

namespace
{

struct Window {
    CurrencyFixture f;
    TFrmCur window { *f.editor, *f.dm, f.dialogs };

    template <typename T> T* child(const char* name) { return window.findChild<T*>(QString::fromLatin1(name)); }
    QComboBox* box() { return child<QComboBox>("CmbCur"); }
    QLineEdit* name() { return child<QLineEdit>("EdtNam"); }
    platform::DbGrid* grid() { return child<platform::DbGrid>("dbgRat"); }
    void select(const char* code)
    {
        const int index = box()->findText(QString::fromLatin1(code));
        ASSERT_GE(index, 0) << code;
        box()->setCurrentIndex(index);
        emit box()->activated(index);
    }
    void settle() { QApplication::processEvents(); }
    // Typing on the grid's current cell: the first key opens its editor,
    // which takes the rest and Enter.
    void typeInGrid(const QString& text)
    {
        QTest::keyClick(grid(), text.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }
};

} // namespace

TEST(TFrmCur, CurrenciesModeAddsACurrencyAndCancelRestoresTheTable)
{
    Window w;
    const QByteArray before = w.f.ratesBytes();
    w.window.start(CurrencyEditor::Mode::Currencies);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    EXPECT_EQ(w.window.windowTitle(), QStringLiteral("Currencies and Rates"));
    for (const char* name : { "CmbCur", "EdtNam", "EdtDec", "dbgRat", "BtnDel", "BtnOK1", "BtnEsc", "LblRef" })
        EXPECT_NE(w.window.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.box()->count(), 6);
    EXPECT_EQ(w.box()->currentText(), QStringLiteral("USD"));
    EXPECT_FALSE(w.name()->isEnabled()) << "USD is used by an account";
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    EXPECT_EQ(w.grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Rate in EUR"));
    EXPECT_EQ(w.grid()->height(), CurrencyEditor::kGridHeight);
    saveScreenshot(&w.window, QStringLiteral("TFrmCur-currencies"));

    // the reference currency: a short grid that uncovers its caption
    w.select("EUR");
    EXPECT_EQ(w.grid()->height(), CurrencyEditor::kShortGridHeight);
    EXPECT_FALSE(w.grid()->isEnabled());
    const QLabel* caption = w.child<QLabel>("LblRef");
    EXPECT_GE(caption->y(), w.grid()->geometry().bottom());
    EXPECT_EQ(caption->text(), QStringLiteral("Reference Currency"));
    saveScreenshot(&w.window, QStringLiteral("TFrmCur-reference"));

    // a new currency typed over the placeholder
    w.select("---");
    EXPECT_TRUE(w.name()->isEnabled());
    w.name()->setFocus();
    w.name()->selectAll();
    QTest::keyClicks(w.name(), QStringLiteral("nok"));
    EXPECT_EQ(w.name()->text(), QStringLiteral("NOK"));
    QTest::keyClick(w.name(), Qt::Key_Return);
    EXPECT_EQ(w.box()->count(), 7);
    EXPECT_EQ(w.box()->currentText(), QStringLiteral("NOK"));
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);

    // a rate typed into the grid, then Cancel and Yes to abandoning it
    w.select("USD");
    w.grid()->setFocus();
    w.grid()->setCurrentIndex(w.grid()->model()->index(1, 1));
    w.typeInGrid(QStringLiteral("1.15"));
    EXPECT_TRUE(w.f.editor->changed());
    EXPECT_EQ(w.grid()->model()->index(1, 1).data().toString(), QStringLiteral("1.15000000"));
    saveScreenshot(&w.window, QStringLiteral("TFrmCur-edited"));
    w.f.dialogs.answer(platform::Answer::Yes);
    QTest::mouseClick(w.child<QPushButton>("BtnEsc"), Qt::LeftButton);
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_EQ(w.f.dialogs.messageTexts(), QStringList({ "Abandon all changes?" }));
    EXPECT_EQ(w.f.ratesBytes(), before);
}

TEST(TFrmCur, RatesModeAddsARateRowWithTheInsertKey)
{
    Window w;
    w.window.start(CurrencyEditor::Mode::Rates);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    EXPECT_EQ(w.box()->count(), 5);
    EXPECT_FALSE(w.name()->isEnabled());
    EXPECT_FALSE(w.child<QPushButton>("BtnDel")->isVisible());
    w.select("CHF");
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_Insert);
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    EXPECT_EQ(w.f.dm->TblCur.state(), engine::Dataset::State::Insert);
    // the date in the short format's order, with a four-digit year
    w.grid()->setCurrentIndex(w.grid()->model()->index(2, 0));
    w.typeInGrid(QStringLiteral("01/05/2024"));
    EXPECT_EQ(w.f.tones.refusals(), 0);
    saveScreenshot(&w.window, QStringLiteral("TFrmCur-rates"));
    QTest::mouseClick(w.child<QPushButton>("BtnOK1"), Qt::LeftButton);
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_TRUE(w.f.dialogs.messages().empty());
    EXPECT_DOUBLE_EQ(w.f.cur->CurRate(u"CHF", QDate(2024, 5, 1)), 1.0) << "the new row's missing rate became 1";
    EXPECT_DOUBLE_EQ(w.f.cur->CurRate(u"CHF", QDate(2024, 4, 30)), 1.06);
}

TEST(TFrmCur, DownOnTheLastRateBeginsANewRowAndLeavesTheLastRateAlone)
{
    Window w;
    w.window.start(CurrencyEditor::Mode::Rates);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.select("CHF");
    w.grid()->setFocus();
    const int rows = w.grid()->model()->rowCount();
    const QString lastRate = w.grid()->model()->index(rows - 1, 1).data().toString();
    w.grid()->setCurrentIndex(w.grid()->model()->index(rows - 1, 1));
    QTest::keyClick(w.grid(), Qt::Key_Down);
    EXPECT_EQ(w.grid()->model()->rowCount(), rows + 1);
    EXPECT_EQ(w.f.dm->TblCur.state(), engine::Dataset::State::Insert);
    EXPECT_EQ(w.grid()->currentIndex().row(), rows);
    // what is typed next goes into the new row
    w.typeInGrid(QStringLiteral("01/05/2024"));
    EXPECT_EQ(w.grid()->model()->index(rows - 1, 1).data().toString(), lastRate);
    QTest::mouseClick(w.child<QPushButton>("BtnOK1"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.f.cur->CurRate(u"CHF", QDate(2024, 4, 30)), 1.06);
}

TEST(TFrmCur, ARateDateIsTypedAsTheGridShowsItAndTabMovesToTheRate)
{
    Window w;
    w.window.start(CurrencyEditor::Mode::Rates);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // the code and the decimals carry their labels
    EXPECT_FALSE(w.child<QLabel>("LblNam")->text().isEmpty());
    EXPECT_FALSE(w.child<QLabel>("LblDec")->text().isEmpty());
    w.select("CHF");
    w.grid()->setFocus();
    QTest::keyClick(w.grid(), Qt::Key_Insert);
    w.grid()->setCurrentIndex(w.grid()->model()->index(2, 0));
    // a form that names no date is refused with the form expected, and the cell keeps it
    w.f.dialogs.acceptPlainBoxes(true);
    w.typeInGrid(QStringLiteral("1/5"));
    ASSERT_FALSE(w.f.dialogs.messageTexts().isEmpty());
    EXPECT_TRUE(w.f.dialogs.messageTexts().back().contains(QStringLiteral("type it as, for example, ")))
        << w.f.dialogs.messageTexts().back().toStdString();
    EXPECT_EQ(w.grid()->currentIndex().column(), 0);
    w.f.dialogs.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    // the date as the grid shows it, two-digit year and all, then Tab
    const QString shortFormat = w.f.app.dateFormats.shortFormat;
    QTest::keyClick(w.grid(), '0');
    QTest::keyClicks(QApplication::focusWidget(), QDate(2024, 5, 1).toString(shortFormat).mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(w.grid()->currentIndex().column(), 1);
    w.typeInGrid(QStringLiteral("1.1"));
    EXPECT_TRUE(w.f.dialogs.messages().empty()) << w.f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(w.child<QPushButton>("BtnOK1"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.f.cur->CurRate(u"CHF", QDate(2024, 5, 1)), 1.1);
}
