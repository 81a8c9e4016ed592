// The filter builder window driven offscreen by object name: the assistant
// pastes conditions, OK pastes a pending value, an expression that does not
// run keeps the window open with "Filter not valid".
#include "ProjectFixture.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"
#include "GuiTestSupport.h"

#include "core/AppState.h"
#include "filter/TFrmFlt.h"
#include "store/TableLayouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace kyo;
using namespace kyo::test;

namespace
{

template <typename T> T* child(QWidget& w, const char* name)
{
    auto* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

struct FilterWindow {
    QTemporaryDir dir;
    QString table = dir.path() + QStringLiteral("/KyoVou.dbf");
    app::AppState app;
    filter::TFrmFlt window {app};

    FilterWindow()
    {
        writeTable(table, store::voucherLayout(), {voucherRow(QStringLiteral("00001"))});
        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    }
    void open(const QString& expression)
    {
        EXPECT_TRUE(window.prepare({table, expression}));
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // picks the dictionary row of a field
    void pick(const char* field)
    {
        auto* grid = child<QTableWidget>(window, "dbgFld");
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 1)->text() == QString::fromLatin1(field)) {
                grid->setCurrentCell(row, 0);
                return;
            }
        ADD_FAILURE() << "no dictionary row for " << field;
    }
    QString expression() { return child<QPlainTextEdit>(window, "EdtFlt")->toPlainText(); }
};

} // namespace

TEST(TFrmFlt, TheAssistantPastesConditionsAndOkPastesAPendingValue)
{
    FilterWindow f;
    f.open({});
    QWidget& w = f.window;
    EXPECT_EQ(f.app.screenTag, QStringLiteral("FFlt"));
    EXPECT_FALSE(child<QGroupBox>(w, "GrpAst")->isVisible());
    QTest::mouseClick(child<QPushButton>(w, "BtnAst"), Qt::LeftButton);
    ASSERT_TRUE(child<QGroupBox>(w, "GrpAst")->isVisible());
    EXPECT_EQ(child<QPushButton>(w, "BtnAst")->text(), QStringLiteral("P&aste"));
    EXPECT_FALSE(child<QGroupBox>(w, "RdgCon")->isVisible()); // nothing to connect to yet

    f.pick("VOUWHO");
    child<QCheckBox>(w, "ChkCas")->setChecked(false);
    child<QGroupBox>(w, "RdgOpr")->findChildren<QRadioButton*>().at(6)->setChecked(true); // LIKE
    auto* value = child<QLineEdit>(w, "EdtVal");
    value->setFocus();
    QTest::keyClicks(value, QStringLiteral("ab%"));
    EXPECT_EQ(value->text(), QStringLiteral("AB%")); // upper-cased as it is typed
    QTest::mouseClick(child<QPushButton>(w, "BtnAst"), Qt::LeftButton);
    EXPECT_EQ(f.expression(), QStringLiteral("Upper(VOUWHO) LIKE 'AB%'"));
    EXPECT_TRUE(child<QGroupBox>(w, "RdgCon")->isVisible());

    // a date: the mask keeps the dots, the label says how to type it
    f.pick("VOUDAT");
    EXPECT_EQ(child<QLabel>(w, "LblVal")->text(), QStringLiteral("Date to com&pare (dd.MM.yyyy)"));
    EXPECT_FALSE(child<QCheckBox>(w, "ChkCas")->isVisible());
    child<QGroupBox>(w, "RdgCon")->findChildren<QRadioButton*>().at(1)->setChecked(true); // or
    value->setFocus();
    value->home(false);
    QTest::keyClicks(value, QStringLiteral("31122005"));
    EXPECT_EQ(value->text(), QStringLiteral("31.12.2005"));
    saveScreenshot(&w, QStringLiteral("TFrmFlt-assistant"));
    EXPECT_EQ(kyo::platform::helpContextOf(&w), kyo::app::help::kFilterBuilder);
    // OK pastes the value typed but not pasted, checks and closes
    QTest::mouseClick(child<QPushButton>(w, "BtnOK1"), Qt::LeftButton);
    EXPECT_EQ(f.expression(), QStringLiteral("Upper(VOUWHO) LIKE 'AB%' or VOUDAT = \"31.12.2005\""));
    EXPECT_EQ(f.window.result(), QDialog::Accepted);
    f.window.finish();
    EXPECT_TRUE(f.app.screenTag.isEmpty());
}

TEST(TFrmFlt, AnExpressionThatDoesNotRunKeepsTheWindowOpenUntilCleared)
{
    FilterWindow f;
    f.open(QStringLiteral("VOUAMT > 1; DELETE FROM KyoVou"));
    QWidget& w = f.window;
    EXPECT_TRUE(child<QLabel>(w, "LblVld")->isVisible());
    QTest::mouseClick(child<QPushButton>(w, "BtnOK1"), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    // Enter adds no line break to the expression
    auto* edit = child<QPlainTextEdit>(w, "EdtFlt");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(f.expression().contains(QLatin1Char('\n')));
    saveScreenshot(&w, QStringLiteral("TFrmFlt-not-valid"));
    QTest::mouseClick(child<QPushButton>(w, "BtnClr"), Qt::LeftButton);
    EXPECT_FALSE(child<QLabel>(w, "LblVld")->isVisible());
    QTest::mouseClick(child<QPushButton>(w, "BtnOK1"), Qt::LeftButton);
    EXPECT_EQ(f.window.result(), QDialog::Accepted);
    EXPECT_EQ(f.window.expression(), QString());
}
