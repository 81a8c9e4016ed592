#include "app/TFrmAll.h"
#include "platform/Named.h"

#include "core/MenuRules.h"
#include "core/StartSequence.h"
#include "app/StatusBarPanels.h"
#include "app/TFrmHlp.h"
#include "core/Translation.h"
#include "platform/HelpContext.h"
#include "platform/PrinterSetup.h"
#include "platform/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kyo::app
{

namespace
{

constexpr int kSeriesCount = 5;

QWidget* makeCentralPanel(QWidget* parent)
{
    auto* panel = platform::named<QWidget>(parent, "PnlAll");
    auto* layout = new QVBoxLayout(panel);
    auto* mark = platform::named<QLabel>(panel, "LblKyo", QStringLiteral("KYO"));
    mark->setAlignment(Qt::AlignCenter);
    QFont font = mark->font();
    font.setPointSize(font.pointSize() * 4);
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 140);
    mark->setFont(font);
    mark->setForegroundRole(QPalette::Mid);
    layout->addStretch();
    layout->addWidget(mark);
    layout->addStretch();
    return panel;
}

} // namespace

TFrmAll::TFrmAll(
    AppState& state, platform::Dialogs& dialogs, ShellHooks& hooks, std::function<void()> programEnd, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , dialogs_(dialogs)
    , hooks_(hooks)
    , router_(state, dialogs, hooks)
    , status_(new StatusBarPanels(this))
    , help_(new TFrmHlp(dialogs, this))
    , programEnd_(std::move(programEnd))
{
    setObjectName(QStringLiteral("TFrmAll"));
    platform::setHelpContext(this, kMainWindowHelpContext);
    setStatusBar(status_);
    setCentralWidget(makeCentralPanel(this));
    menuBar()->setObjectName(QStringLiteral("MainMnu"));
    buildMenu();
    resize(720, 460);
    setMinimumSize(StatusBarPanels::kHintWidth + StatusBarPanels::kStatusWidth + 40, 200);
    retranslate();
    status_->setStatus(palette().color(QPalette::Button), kyo::tr("No Project"));

    // The help pages are set again for the new language at once: the code
    // in the state may follow only after the listeners have run.
    languageListener_ = translation::addLanguageListener([this](const QString& code) {
        retranslate();
        help_->setHelpFolder(state_.programFolder, code);
        UpdateMenus();
    });
}

TFrmAll::~TFrmAll()
{
    translation::removeLanguageListener(languageListener_);
}

void TFrmAll::buildMenu()
{
    for (const Command& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        const QString parentName = QString::fromLatin1(command.parent);
        QMenu* parentMenu = parentName.isEmpty() ? nullptr : menus_.value(parentName);
        if (!parentName.isEmpty() && !parentMenu)
            continue; // an entry whose menu is not there cannot be shown
        if (command.separatorBefore && parentMenu)
            parentMenu->addSeparator();
        if (command.isMenu) {
            QWidget* owner = parentMenu ? static_cast<QWidget*>(parentMenu) : menuBar();
            auto* menu = platform::named<QMenu>(owner, name);
            if (parentMenu)
                parentMenu->addMenu(menu);
            else
                menuBar()->addMenu(menu);
            // the entry that opens the menu has its name too
            menu->menuAction()->setObjectName(name);
            menu->setToolTipsVisible(false);
            menus_.insert(name, menu);
            continue;
        }
        if (!parentMenu)
            continue;
        QAction* action = platform::namedAction(parentMenu, command.name);
        action->setData(command.tag);
        if (command.helpContext > 0)
            platform::setHelpContext(action, command.helpContext);
        if (command.shortcut[0] != '\0')
            action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut)));
        // Menus are built from the table once; the command is found again
        // by name so the table stays the only description of it.
        connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
        actions_.insert(name, action);
    }
}

void TFrmAll::retranslate()
{
    setWindowTitle(kyo::tr("K Y O"));
    for (const Command& command : commandTable()) {
        const QString name = QString::fromLatin1(command.name);
        QAction* action = command.isMenu ? (menus_.contains(name) ? menus_.value(name)->menuAction() : nullptr)
                                         : actions_.value(name);
        if (!action)
            continue;
        action->setText(kyo::tr(command.caption));
        action->setStatusTip(command.hint[0] != '\0' ? kyo::tr(command.hint) : QString());
    }
}

QAction* TFrmAll::action(const QString& name) const
{
    if (QAction* item = actions_.value(name))
        return item;
    if (QMenu* submenu = menus_.value(name))
        return submenu->menuAction();
    return nullptr;
}

QMenu* TFrmAll::menu(const QString& name) const
{
    return menus_.value(name);
}

void TFrmAll::SetStatus(StatusColour colour, const QString& text)
{
    status_->setStatus(colour == StatusColour::Busy ? QColor(Qt::yellow) : palette().color(QPalette::Button), text);
}

void TFrmAll::UpdateMenus()
{
    const ProjectState project = router_.projectState();
    const MenuState menuState = app::UpdateMenus(project);
    for (const auto& [name, enabled] : menuState.enabled) {
        if (QAction* item = action(name))
            item->setEnabled(enabled);
    }
    for (int series = 0; series < kSeriesCount; ++series) {
        QAction* item = actions_.value(QStringLiteral("MnSetAcc%1").arg(series));
        if (!item)
            continue;
        const QString seriesName = project.projectOpen && hooks_.seriesName ? hooks_.seriesName(series) : QString();
        item->setText(seriesName.isEmpty() ? QStringLiteral("&%1").arg(series) : seriesItemCaption(series, seriesName));
    }
    SetStatus(StatusColour::Normal, menuState.statusText);
}

bool TFrmAll::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // The hint goes to its own panel; the status bar's message line
        // would cover both panels.
        status_->setHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::WindowActivate:
        if (state_.startSequenceDone)
            shown();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

void TFrmAll::showEvent(QShowEvent* event)
{
    // Placed by the program before it first shows, so its place is known at
    // once: the login of a project reopened at start stands beside it, as
    // every later login does, not at the screen's corner where a window
    // manager has not yet placed it.
    if (!testAttribute(Qt::WA_Moved) && !event->spontaneous()) {
        if (QScreen* screen = this->screen()) {
            const QRect room = screen->availableGeometry();
            platform::placeOnScreen(this, room.topLeft() + QPoint((room.width() - width()) / 2, (room.height() - height()) / 3));
        }
    }
    QMainWindow::showEvent(event);
    shown();
}

void TFrmAll::setHelpFile()
{
    help_->setHelpFolder(state_.programFolder, state_.languageCode);
}

void TFrmAll::shown()
{
    if (inShown_ || closing_)
        return;
    inShown_ = true;
    if (!state_.startSequenceDone) {
        runStartSequence(state_, printers_ ? printers_() : platform::installedPrinters());
        if (!printers_)
            platform::usePrinterPaper(state_.printerName);
        setHelpFile();
    }
    finishStartSequence(state_);
    platform::setHelpContext(this, kMainWindowHelpContext);
    SetStatus(StatusColour::Normal, state_.projectName.isEmpty() ? kyo::tr("No Project") : state_.projectName);
    if (state_.userLevel == kLevelReopenProject && !reopenQueued_) {
        // The project opens once the window is on the screen: opening may
        // ask for a login. Once: the login box activates this window again
        // while the level is still "to be reopened", and a second opening
        // inside the first would pull the scratch folder from under it.
        reopenQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            if (state_.userLevel != kLevelReopenProject)
                return;
            router_.openProject();
            UpdateMenus();
        });
    } else if (state_.userLevel != kLevelReopenProject) {
        UpdateMenus();
    }
    setFocus();
    inShown_ = false;
}

void TFrmAll::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        help_->close();
        if (programEnd_)
            programEnd_();
    }
    event->accept();
}

} // namespace kyo::app
