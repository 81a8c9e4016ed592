#include "GuiTestSupport.h"
#include "AccountsFixture.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"

#include "accounts/AccountsInstall.h"
#include "accounts/TFrmAcc.h"
#include "core/CommandRouter.h"
#include "platform/DbGrid.h"
#include "platform/TableModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace kyo;
using namespace kyo::store::AccountField;
using accounts::TFrmAcc;
using platform::DbGrid;
using platform::TableModel;

namespace
{

void screenshot(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    EXPECT_TRUE(test::saveScreenshot(window, name));
}

struct WindowFixture : test::ProjectFixture {
    QWidget mainWindow;
    std::unique_ptr<TFrmAcc> window;
    DbGrid* grid = nullptr;

    WindowFixture()
    {
        mainWindow.setGeometry(100, 80, 800, 600);
        window = std::make_unique<TFrmAcc>(
            accounts::SeriesEditorServices { *dm, *session, dialogs, tones }, &mainWindow);
        grid = window->findChild<DbGrid*>(QStringLiteral("DbgAcc"));
    }

    bool show(int series)
    {
        if (!accounts::ReopenAccountsExclusive(*dm) || !window->openSeries(series))
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    template <typename T> T* child(const char* name) { return window->findChild<T*>(QString::fromLatin1(name)); }
    TableModel& model() { return window->model(); }
    int column(const char* field) { return model().columnOfField(QString::fromLatin1(field)); }

    // Types into the cell as a user does: the key starts the edit, Enter confirms.
    void typeInto(int row, const char* field, const QString& text)
    {
        grid->setCurrentIndex(model().index(row, column(field)));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return); // opens the editor
        QWidget* cellEditor = QApplication::focusWidget();
        ASSERT_NE(cellEditor, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(cellEditor)) {
            line->selectAll();
            QTest::keyClicks(line, text);
            QTest::keyClick(line, Qt::Key_Return);
        } else if (auto* combo = qobject_cast<QComboBox*>(cellEditor)) {
            combo->setEditText(text);
            QTest::keyClick(combo, Qt::Key_Return);
        } else {
            FAIL() << "no editor";
        }
    }
};

} // namespace

TEST(TFrmAcc, AddEditAndAcceptAccountsByObjectName)
{
    WindowFixture f;
    ASSERT_TRUE(f.show(0));
    EXPECT_EQ(f.window->windowTitle(), QStringLiteral("Definition and structure of the Accounts"));
    EXPECT_EQ(f.window->pos(), QPoint(120, 110));
    EXPECT_EQ(f.child<QLabel>("LblSer")->text(), QStringLiteral("Series : 0"));
    EXPECT_EQ(f.child<QLineEdit>("EdtSer")->text(), QStringLiteral("Main"));
    EXPECT_EQ(f.child<QLabel>("LblMat")->text(), QStringLiteral("Type : ITE"));
    EXPECT_FALSE(f.child<QComboBox>("CmbMat")->isEnabled());
    EXPECT_EQ(f.child<QComboBox>("CmbMat")->currentText(), QStringLiteral("Full Accounts"));
    EXPECT_TRUE(f.child<QListWidget>("lbBudTot")->isVisible());
    EXPECT_TRUE(f.model().headerData(f.column("ACCCOD"), Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(f.model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Type"));
    EXPECT_FALSE(f.model().flags(f.model().index(0, f.column("ACCLEV"))) & Qt::ItemIsEditable);
    screenshot(f.window.get(), QStringLiteral("TFrmAcc_budgets"));
    EXPECT_EQ(kyo::platform::helpContextOf(f.window.get()), kyo::app::help::kAccounts);

    // a new account through the popup menu, typed cell by cell
    QAction* add = f.window->findChild<QAction*>(QStringLiteral("MnAccNew"));
    ASSERT_NE(add, nullptr);
    add->trigger();
    const int row = f.model().currentRow();
    EXPECT_EQ(row, f.model().rowCount() - 1);
    f.typeInto(row, "ACCCOD", QStringLiteral("6990"));
    f.typeInto(row, "ACCDES", QStringLiteral("Bank charges"));
    f.typeInto(row, "ACCBUD", QStringLiteral("150"));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    f.typeInto(row, "ACCTYP", QStringLiteral("I - Income"));
    EXPECT_EQ(f.text(ACCTYP), QStringLiteral("I"));
    f.typeInto(row, "ACCSUB", QStringLiteral("4300"));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    // saved with its parent, sorted in, still the current account
    EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Browse);
    const int at = f.model().currentRow();
    EXPECT_EQ(f.model().data(f.model().index(at, f.column("ACCCOD"))).toString(), QStringLiteral("6990"));
    EXPECT_EQ(f.model().data(f.model().index(at, f.column("ACCLEV"))).toString(), QStringLiteral("2"));
    EXPECT_EQ(f.model().data(f.model().index(at, f.column("ACCBUD"))).toString(), QStringLiteral("150.00"));

    // an edit of an existing account
    ASSERT_TRUE(f.goTo(QStringLiteral("6210")));
    f.typeInto(f.model().currentRow(), "ACCDES", QStringLiteral("Office rent"));
    f.typeInto(f.model().currentRow(), "ACCBUD", QStringLiteral("25000"));

    // sort by the description's title: the current account stays current
    const QString current = f.text(ACCCOD);
    QTest::mouseClick(f.grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(f.grid->horizontalHeader()->sectionViewportPosition(f.column("ACCDES")) + 10, 5));
    EXPECT_EQ(f.window->editor().sortField(), QStringLiteral("ACCDES"));
    EXPECT_TRUE(f.model().headerData(f.column("ACCDES"), Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(f.text(ACCCOD), current);
    EXPECT_EQ(f.model().data(f.model().index(f.model().currentRow(), f.column("ACCCOD"))).toString(), current);
    screenshot(f.window.get(), QStringLiteral("TFrmAcc_sorted"));

    QTest::mouseClick(f.child<QPushButton>("BtnOK1"), Qt::LeftButton);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_EQ(f.window->result(), QDialog::Accepted);
    engine::Table acc;
    acc.setFolder(f.project);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    ASSERT_TRUE(acc.locate(QStringLiteral("AccSer;AccCod"),
        { engine::Value(QStringLiteral("0")), engine::Value(QStringLiteral("6990")) }));
    EXPECT_EQ(acc.value(ACCSUB).toString().trimmed(), QStringLiteral("4300"));
    EXPECT_EQ(acc.value(ACCTYP).toString(), QStringLiteral("I"));
    EXPECT_EQ(acc.value(ACCBUD).toDouble(), 150.0);
    ASSERT_TRUE(acc.locate(QStringLiteral("AccSer;AccCod"),
        { engine::Value(QStringLiteral("0")), engine::Value(QStringLiteral("6210")) }));
    EXPECT_EQ(acc.value(ACCDES).toString().trimmed(), QStringLiteral("Office rent"));
}

TEST(TFrmAcc, SeriesWithoutBudgetsAndThePartialMatchPanel)
{
    WindowFixture f;
    ASSERT_TRUE(f.show(4));
    EXPECT_FALSE(f.child<QListWidget>("lbBudTot")->isVisible());
    EXPECT_FALSE(f.child<QLabel>("LblTot")->isVisible());
    EXPECT_EQ(f.child<QComboBox>("CmbMat")->currentText(), QStringLiteral("Open system"));
    screenshot(f.window.get(), QStringLiteral("TFrmAcc_no_budgets"));

    auto* choice = f.child<QComboBox>("CmbMat");
    ASSERT_TRUE(choice->isEnabled());
    choice->setCurrentIndex(accounts::MatchCode::PartialSystem);
    emit choice->activated(accounts::MatchCode::PartialSystem);
    EXPECT_TRUE(f.child<QWidget>("PnlMat")->isVisible());
    const auto lists
        = std::array { f.child<QComboBox>("CmbMat1"), f.child<QComboBox>("CmbMat2"), f.child<QComboBox>("CmbMat3") };
    EXPECT_EQ(lists[0]->currentText(), QStringLiteral("Anything"));
    const int entries[] = { 0, 3, 4 };
    for (int i = 0; i < 3; ++i) {
        lists[static_cast<size_t>(i)]->setCurrentIndex(entries[i]);
        emit lists[static_cast<size_t>(i)]->activated(entries[i]);
    }
    EXPECT_EQ(f.child<QLabel>("LblMat")->text(), QStringLiteral("Type : -ES"));
    screenshot(f.window.get(), QStringLiteral("TFrmAcc_match_panel"));
    // a click into the grid hides the panel
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(f.child<QWidget>("PnlMat")->isVisible());

    // Cancel with changes asks, and No keeps the window
    f.dialogs.answer(platform::Answer::No);
    QTest::mouseClick(f.child<QPushButton>("BtnEsc"), Qt::LeftButton);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Abandon all changes?"));
    f.child<QLineEdit>("EdtSer")->setText(QStringLiteral("Areas"));
    QTest::mouseClick(f.child<QPushButton>("BtnOK1"), Qt::LeftButton);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_EQ(f.session->header.series[4], QStringLiteral("-ESAreas"));
}

TEST(TFrmAcc, TheWheelMovesOneRecordOverTheGrid)
{
    WindowFixture f;
    ASSERT_TRUE(f.show(0));
    ASSERT_TRUE(f.model().setCurrentRow(3));
    auto turn = [&](QWidget* target, QPoint at, int delta) {
        QWheelEvent wheel(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    turn(f.grid->viewport(), QPoint(20, 20), -120);
    EXPECT_EQ(f.model().currentRow(), 4);
    turn(f.grid->viewport(), QPoint(20, 20), 120);
    turn(f.grid->viewport(), QPoint(20, 20), 120);
    EXPECT_EQ(f.model().currentRow(), 2);
    EXPECT_EQ(f.dm->TblAc1.value(ACCCOD).toString().trimmed(),
        f.model().data(f.model().index(2, f.column("ACCCOD"))).toString());
}

TEST(TFrmAcc, NameRuleAndTreeFaultKeepTheWindowOpen)
{
    WindowFixture f;
    ASSERT_TRUE(f.show(3));
    f.child<QLineEdit>("EdtSer")->clear();
    QTest::mouseClick(f.child<QPushButton>("BtnOK1"), Qt::LeftButton);
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.child<QLineEdit>("EdtSer")->text(), QStringLiteral("?Name Series"));
    EXPECT_EQ(QApplication::focusWidget(), f.child<QLineEdit>("EdtSer"));
    f.dialogs.answer(platform::Answer::Yes);
    f.window->reject();
    EXPECT_FALSE(f.window->isVisible());
}

TEST(TFrmAcc, InstalledForSetupAccounts)
{
    WindowFixture f;
    app::ShellHooks hooks;
    const auto installed = accounts::installAccounts({ *f.dm, *f.session, f.dialogs, f.tones }, { hooks, &f.mainWindow });
    TFrmAcc* window = installed->get();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(hooks.reopenAccountsExclusive);
    ASSERT_TRUE(hooks.seriesEditor);

    app::AppState state = f.app;
    app::CommandRouter router(state, f.dialogs, hooks);
    const app::Command* command = app::findCommand(QStringLiteral("MnSetAcc1"));
    ASSERT_NE(command, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        shown = modal == window;
        if (modal)
            screenshot(modal, QStringLiteral("TFrmAcc_series1"));
        window->findChild<QPushButton*>(QStringLiteral("BtnEsc"))->click();
    });
    EXPECT_TRUE(router.route(*command));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.dm->TblAcc.exclusive());

    // another holder of the accounts: the warning, and no editor
    engine::Table holder;
    holder.setFolder(f.project);
    holder.setFileName(QStringLiteral("KyoAcc.dbf"));
    holder.open();
    EXPECT_TRUE(router.route(*command));
    EXPECT_EQ(f.lastMessage(), QStringLiteral("Another user is editing accounts"));
}

// Typing a row from left to right keeps what was typed; Escape drops the row
// being edited before it asks about the whole window; the type list shows
// whole names.
TEST(TFrmAcc, ARowTypedLeftToRightKeepsItsParentAndEscapeDropsTheRowFirst)
{
    WindowFixture f;
    ASSERT_TRUE(f.show(0));
    const int accounts = f.model().rowCount();
    // left to right: the description stands before the parent it needs
    EXPECT_LT(f.column("ACCDES"), f.column("ACCSUB"));
    QAction* add = f.window->findChild<QAction*>(QStringLiteral("MnAccNew"));
    add->trigger();
    const int row = f.model().currentRow();
    for (int c = 0; c < f.model().columnCount(); ++c) {
        const QString field = f.model().column(c).field;
        if (field == QStringLiteral("ACCTYP"))
            f.typeInto(row, "ACCTYP", QStringLiteral("E - Expense"));
        else if (field == QStringLiteral("ACCCOD"))
            f.typeInto(row, "ACCCOD", QStringLiteral("6991"));
        else if (field == QStringLiteral("ACCDES"))
            f.typeInto(row, "ACCDES", QStringLiteral("Fees"));
        else if (field == QStringLiteral("ACCSUB"))
            f.typeInto(row, "ACCSUB", QStringLiteral("6200"));
    }
    EXPECT_EQ(f.text(ACCSUB), QStringLiteral("6200"));
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();

    // a second new row, half typed: Escape in its cell drops the row, the window stays
    add->trigger();
    f.grid->setCurrentIndex(f.model().index(f.model().currentRow(), f.column("ACCCOD")));
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Return);
    QWidget* cell = QApplication::focusWidget();
    ASSERT_NE(cell, nullptr);
    // the type list is wide enough for its names
    QTest::keyClicks(cell, QStringLiteral("6992"));
    QTest::keyClick(cell, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_EQ(f.dm->TblAc1.state(), engine::Dataset::State::Browse);
    EXPECT_EQ(f.model().rowCount(), accounts + 1);
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
    // with no row in hand, Escape asks about the window's changes
    f.dialogs.answer(platform::Answer::No);
    QTest::keyClick(f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.dialogs.messageTexts(), QStringList {QStringLiteral("Abandon all changes?")});
    EXPECT_TRUE(f.window->isVisible());

    // the type column's list shows whole names, not "I…e"
    f.grid->setCurrentIndex(f.model().index(0, f.column("ACCTYP")));
    f.grid->setFocus();
    QTest::keyClick(f.grid, Qt::Key_Return);
    auto* types = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(types, nullptr);
    for (int i = 0; i < types->count(); ++i)
        EXPECT_GE(types->width(), types->fontMetrics().horizontalAdvance(types->itemText(i))) << types->itemText(i).toStdString();
    screenshot(f.window.get(), QStringLiteral("TFrmAcc_type_list"));
    QTest::keyClick(types, Qt::Key_Escape);
}
