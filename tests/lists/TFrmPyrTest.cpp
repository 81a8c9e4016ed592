#include "GuiTestSupport.h"
#include "platform/HelpContext.h"
#include "core/HelpContexts.h"
#include "ProjectFixture.h"

#include "core/AppState.h"
#include "core/CommandRouter.h"
#include "lists/TFrmPyr.h"
#include "platform/DbGrid.h"
#include "support/ScriptedDialogs.h"
#include "platform/TableModel.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace kyo;
using namespace kyo::store::PayerField;

namespace
{

// The sample project's payer table under a main window, with the list
// window installed as the program installs it.
struct ListWindowFixture {
    test::Folder folder;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    store::TDM1 dm { app, dialogs };
    app::ShellHooks hooks;
    QMainWindow main;
    std::unique_ptr<platform::OwnedWindow<lists::TFrmPyr>> installed;
    lists::TFrmPyr* window = nullptr;

    ListWindowFixture()
    {
        sample::SampleOptions options;
        options.vouchers = 10;
        sample::writeSampleProject(folder.path(), options);
        dm.TblPyr.setFolder(folder.path());
        main.setGeometry(100, 100, 640, 480);
        main.show();
        installed = lists::installLists({ dm, dialogs }, { hooks, &main });
        window = installed->get();
    }
    QString table() const { return folder.file(QStringLiteral("KyoPyr.dbf")); }
    // Runs check on the window once it is up, then closes it with its menu.
    void show(app::ListView list, std::function<void(lists::TFrmPyr&)> check)
    {
        test::whenModalShown([this, check = std::move(check)](QWidget*) {
            check(*window);
            window->findChild<QAction*>(QStringLiteral("PopClo"))->trigger();
        });
        hooks.listWindow(list);
        hooks.clearPayerFilter();
    }
};

QStringList codesOf(const std::vector<test::Row>& rows, const char* list)
{
    QStringList codes;
    for (const test::Row& row : rows)
        if (row[PYRSER].toString() == QLatin1String(list))
            codes << row[PYRCOD].toString();
    return codes;
}

// Typing as the user does: each key goes to the widget that has the focus
// (the grid, then the cell editor the first key opened).
void type(QWidget* fallback, const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        QTest::keyClick(target, c.toLatin1());
    }
}

void enter(QWidget* fallback)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : fallback, Qt::Key_Return);
}

void wheel(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST(TFrmPyr, EditsThePayersByKeyboardAndTheWheelAndSortsAtClosing)
{
    ListWindowFixture f;
    const int payers = static_cast<int>(codesOf(test::readTable(f.table()), "P").size());
    f.show(app::ListView::Payers, [&](lists::TFrmPyr& w) {
        // keys go to the focus widget, and a window has none until it is
        // active: on a loaded machine that comes a little later
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Payer/Payee"));
        EXPECT_EQ(w.pos(), f.main.frameGeometry().topLeft() + QPoint(20, 30));
        platform::DbGrid* grid = w.findChild<platform::DbGrid*>(QStringLiteral("DbgPyr"));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(w.model()->rowCount(), payers);
        EXPECT_EQ(w.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
        EXPECT_EQ(w.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
        test::saveScreenshot(&w, QStringLiteral("TFrmPyr_payers"));
        EXPECT_EQ(kyo::platform::helpContextOf(&w), kyo::app::help::kPayers);

        // the wheel moves one entry per notch, away from the user upwards
        w.model()->setCurrentRow(3);
        wheel(grid->viewport(), -120);
        EXPECT_EQ(w.model()->currentRow(), 4);
        wheel(&w, 240);
        EXPECT_EQ(w.model()->currentRow(), 2);

        // New puts the cursor into the code; typing "ab" stores "AB"
        w.findChild<QAction*>(QStringLiteral("PopNew"))->trigger();
        EXPECT_EQ(grid->currentColumn(), 0);
        QTRY_VERIFY(QApplication::focusWidget() != nullptr);
        type(grid, QStringLiteral("ab"));
        enter(grid);
        type(grid, QStringLiteral("Acme Corp"));
        enter(grid);
        ASSERT_EQ(f.dm.TblPyr.state(), engine::Dataset::State::Browse);
        EXPECT_TRUE(w.payerList().codes().contains(QStringLiteral("AB")));

        // Delete removes the current entry without a question
        ASSERT_TRUE(f.dm.TblPyr.locate(QStringLiteral("PyrCod"), { QStringLiteral("ZF") }));
        w.findChild<QAction*>(QStringLiteral("PopDel"))->trigger();
        EXPECT_FALSE(w.payerList().codes().contains(QStringLiteral("ZF")));
        EXPECT_EQ(w.model()->rowCount(), payers);
    });
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.dm.TblPyr.isOpen());
    EXPECT_TRUE(f.dm.TblPyr.filter().isEmpty());

    const std::vector<test::Row> rows = test::readTable(f.table());
    const QStringList codes = codesOf(rows, "P");
    EXPECT_TRUE(codes.contains(QStringLiteral("AB")));
    EXPECT_FALSE(codes.contains(QStringLiteral("ZF")));
    QStringList sorted = codes;
    sorted.sort();
    EXPECT_EQ(codes, sorted);
    EXPECT_EQ(rows.front()[PYRSER].toString(), QStringLiteral("P")) << "payers first";
    EXPECT_EQ(rows.back()[PYRSER].toString(), QStringLiteral("D"));
}

TEST(TFrmPyr, ShowsTheDescriptionsUnderTheirOwnCaption)
{
    ListWindowFixture f;
    const int descriptions = static_cast<int>(codesOf(test::readTable(f.table()), "D").size());
    f.show(app::ListView::Descriptions, [&](lists::TFrmPyr& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Description"));
        EXPECT_EQ(w.model()->rowCount(), descriptions);
        test::saveScreenshot(&w, QStringLiteral("TFrmPyr_descriptions"));
        EXPECT_EQ(kyo::platform::helpContextOf(&w), kyo::app::help::kDescriptions);
        // a duplicate typed into the grid is refused silently and the old code returns
        w.model()->setCurrentRow(1);
        const QString second = w.model()->cellText(1, 0, false);
        const QString first = w.model()->cellText(0, 0, false);
        EXPECT_FALSE(w.model()->setData(w.model()->index(1, 0), first) && w.model()->postRecord());
        EXPECT_EQ(f.dm.TblPyr.value(PYRCOD).toString(), second);
        w.model()->cancelRecord();
    });
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(codesOf(test::readTable(f.table()), "D").size(), descriptions);
}

TEST(TFrmPyr, ATableThatCannotBeOpenedIsReportedAndTheWindowStaysClosed)
{
    ListWindowFixture f;
    f.dialogs.acceptPlainBoxes(true);
    QFile::remove(f.table());
    f.hooks.listWindow(app::ListView::Payers);
    EXPECT_FALSE(f.window->isVisible());
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Error);
}

} // namespace
