#include "GuiTestSupport.h"
#include "Eventually.h"

#include "core/StartSequence.h"
#include "app/TFrmAll.h"
#include "app/TFrmHlp.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace kyo;
using namespace kyo::app;

namespace
{

// Every help context a window, box or menu item of KYO names.
const int kHelpContexts[] = { 101, 103, 104, 105, 114, 118, 128, 129, 132, 137, 141, 142, 143, 144, 145, 146, 147, 148 };

QString readPage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(HelpPages, EveryContextHasAPageInEveryLanguageAndEveryLinkLeadsSomewhere)
{
    const QString program = QStringLiteral(KYO_PROGRAM_DIR);
    for (const char* language : { "EN", "DE" }) {
        const QString folder = helpFolder(program, QString::fromLatin1(language));
        for (const int context : kHelpContexts) {
            const QString page = folder + QStringLiteral("h%1.htm").arg(context);
            const QString html = readPage(page);
            ASSERT_FALSE(html.isEmpty()) << page.toStdString();
            EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<title>[^<]+</title>"))))
                << page.toStdString();
            EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8"), Qt::CaseInsensitive)) << page.toStdString();
            const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)\""));
            for (auto it = link.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                EXPECT_TRUE(QFileInfo::exists(folder + target)) << page.toStdString() << " -> " << target.toStdString();
            }
        }
    }
    // The German pages are German, not copies.
    for (const int context : kHelpContexts) {
        const QString name = QStringLiteral("h%1.htm").arg(context);
        EXPECT_NE(readPage(helpFolder(program, QStringLiteral("EN")) + name),
            readPage(helpFolder(program, QStringLiteral("DE")) + name))
            << context;
    }
}

class HelpWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processStart(state, folder.path(), folder.configHome());
        window = std::make_unique<TFrmAll>(state, dialogs, hooks);
        window->setPrinterSource([] { return PrinterList {}; });
        filter = std::make_unique<HelpKeyFilter>(*window->helpWindow(), kMainWindowHelpContext);
        qApp->installEventFilter(filter.get());
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        qApp->removeEventFilter(filter.get());
        translation::selectLanguage(folder.path(), QStringLiteral("EN"));
    }
    QString shownPage() const { return QFileInfo(window->helpWindow()->currentPage()).fileName(); }
    QString shownFolder() const { return QFileInfo(window->helpWindow()->currentPage()).dir().dirName(); }

    test::ProgramFolder folder;
    AppState state;
    platform::ScriptedDialogs dialogs;
    ShellHooks hooks;
    std::unique_ptr<TFrmAll> window;
    std::unique_ptr<HelpKeyFilter> filter;
};

TEST_F(HelpWindowTest, IndexShowsTheMainPage)
{
    window->runCommand(QStringLiteral("MnHlpNdx"));
    TFrmHlp* help = window->helpWindow();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(shownPage(), QStringLiteral("h101.htm"));
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    EXPECT_FALSE(help->findChild<QTextBrowser*>(QStringLiteral("BrwHlp"))->toPlainText().isEmpty());
    EXPECT_TRUE(test::saveScreenshot(help, QStringLiteral("TFrmHlp")));
    // Escape closes it, whichever of its parts has the focus
    help->activateWindow();
    QApplication::setActiveWindow(help);
    help->findChild<QTextBrowser*>(QStringLiteral("BrwHlp"))->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : help, Qt::Key_Escape);
    KYO_EXPECT_EVENTUALLY(!help->isVisible());
}

TEST_F(HelpWindowTest, F1InAModalWindowShowsItsPageAboveIt)
{
    QDialog dialog(window.get());
    platform::setHelpContext(&dialog, 132);
    auto* edit = new QLineEdit(&dialog);
    bool shownAbove = false;
    QTimer::singleShot(0, &dialog, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        shownAbove
            = window->helpWindow()->isVisible() && window->helpWindow()->windowModality() == Qt::ApplicationModal;
        window->helpWindow()->close();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(shownAbove);
    EXPECT_EQ(shownPage(), QStringLiteral("h132.htm"));
    EXPECT_TRUE(dialogs.records().empty());

    // Back in the main window, the help is an ordinary window again.
    window->runCommand(QStringLiteral("MnHlpNdx"));
    EXPECT_EQ(window->helpWindow()->windowModality(), Qt::NonModal);
}

TEST_F(HelpWindowTest, F1OnAHighlightedMenuItemShowsThePageOfItsCommand)
{
    QMenu* project = window->menu(QStringLiteral("Mn0Prj"));
    project->popup(window->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    project->setActiveAction(window->action(QStringLiteral("MnPrjNew")));
    QTest::keyClick(project, Qt::Key_F1);
    EXPECT_EQ(shownPage(), QStringLiteral("h114.htm"));
    project->hide();
}

TEST_F(HelpWindowTest, PagesFollowTheLanguageAndAMissingPageIsSaid)
{
    translation::selectLanguage(folder.path(), QStringLiteral("DE"));
    state.languageCode = QStringLiteral("DE");
    window->helpWindow()->setHelpFolder(folder.path(), QStringLiteral("DE"));
    EXPECT_TRUE(window->helpWindow()->showTopic(114));
    EXPECT_EQ(shownFolder(), QStringLiteral("help"));
    EXPECT_TRUE(window->helpWindow()->currentPage().contains(QStringLiteral("/DE/help/h114.htm")));

    dialogs.acceptPlainBoxes(true);
    EXPECT_FALSE(window->helpWindow()->showTopic(999));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("h999.htm")));
}

} // namespace
