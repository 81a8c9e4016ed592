#include "app/GuiShell.h"

#include "charts/InstallCharts.h"
#include "charts/TFrmChr.h"
#include "app/KyoApplication.h"
#include "app/KyoCommandLine.h"
#include "reports/ReportRun.h"

#include "core/Settings.h"
#include "engine/FolderPath.h"
#include "store/ProjectFolder.h"
#include "store/ProjectList.h"
#include "core/Version.h"
#include "core/StartSequence.h"
#include "app/TFrmAll.h"
#include "app/TFrmHlp.h"
#include "core/Translation.h"
#include "platform/TerminationSignals.h"
#include "store/StoreModule.h"
#include "store/TFrmPrj.h"
#include "accounts/AccountsInstall.h"
#include "accounts/TFrmAcc.h"
#include "users/TFrmPas.h"
#include "vouchers/TFrmVou.h"
#include "vouchers/TFrmVouBrowse.h"
#include "backup/InstallBackup.h"
#include "currency/Currencies.h"
#include "currency/InstallCurrencies.h"
#include "lists/TFrmPyr.h"
#include "newproject/InstallNewProject.h"
#include "import/InstallImport.h"
#include "periods/InstallPeriods.h"
#include "periods/PeriodStep.h"
#include "prefs/TFrmPrf.h"
#include "users/InstallUsers.h"
#include "reports/InstallReports.h"
#include "vouchers/InstallVouchers.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>

namespace kyo::app
{

GuiShell::GuiShell(const QString& programFolder, const QString& configHome)
{
    processStart(state_, programFolder, configHome);

    // The composition root: every subsystem is made once the services it
    // takes exist, and is given them at construction; nothing is wired
    // afterwards. Each install function makes its subsystem's objects, fills
    // the main window's hooks and the opening's, and returns their owner.
    //
    // The main window first: it shows the status bar and runs the enabling
    // rules the store asks for, and its hooks reach every subsystem.
    mainWindow_ = std::make_unique<TFrmAll>(state_, dialogs_, hooks_, [this] { endProgram(true); });
    dialogs_.setFallbackParent(mainWindow_.get());
    const app::ShellPlace shell { hooks_, mainWindow_.get() };
    TFrmAll* main = mainWindow_.get();
    // The data modules TDM1 and TDM2 and the open project: every window binds
    // to their tables.
    store_ = std::make_unique<store::StoreModule>(state_, dialogs_, [main](const QString& text, bool busy) {
        main->SetStatus(busy ? TFrmAll::StatusColour::Busy : TFrmAll::StatusColour::Normal, text);
    });
    store::TDM1& dm = store_->dm();
    store::ProjectSession& session = store_->session();
    // The currencies: the menu rules, the accounts, the preferences, the
    // vouchers, the period step, the reports, the charts and the import read
    // them.
    currency_ = currency::installCurrencies({ dm, session, dialogs_, tones_ }, shell);
    currency::Currencies& currencies = currency_->currencies();
    storeWindow_ = store::installStore({ *store_, currencies, [main] { main->UpdateMenus(); } }, shell);
    backup_ = backup::installBackup({ state_, session, dialogs_ }, shell);
    lists_ = lists::installLists({ dm, dialogs_ }, shell);
    prefs_ = prefs::installPreferences({ state_, session, dialogs_, &currencies, {} }, shell);
    users_ = users::installUsers({ state_, session, dialogs_ }, shell);
    accounts_ = accounts::installAccounts({ dm, session, dialogs_, tones_, &currencies }, shell);
    // The voucher window binds the account queries of TDM2. The vouchers
    // give the print queue (the import) and the filter builder (the report
    // definition's "Filter" buttons).
    vouchers_ = vouchers::installVouchers({ state_, dm, store_->dm2(), session, currencies, dialogs_, tones_,
                                              [main] { main->openCalculator(); } },
        shell);
    // The periods give the balance calculation behind its progress window:
    // the reports, the new project and the charts run it.
    periods_ = periods::installPeriods({ state_, dm, session, dialogs_, currencies }, shell);
    reports_ = reports::installReports(
        { state_, dm, session, currencies, dialogs_, vouchers_->filterEditor(), *periods_ }, shell);
    newProject_ = newproject::installNewProject(
        { state_, session, dialogs_, tones_, periods_->stepper(), *periods_ }, shell);
    charts_ = charts::installCharts({ state_, dm, session, currencies, dialogs_, *periods_ }, shell);
    import_ = import::installImport({ state_, dm, session, currencies, dialogs_, vouchers_->printing() }, shell);

    helpKeys_ = std::make_unique<HelpKeyFilter>(*mainWindow_->helpWindow(), kMainWindowHelpContext);
    qApp->installEventFilter(helpKeys_.get());

    signals_ = new platform::TerminationSignals(this);
    connect(signals_, &platform::TerminationSignals::terminationRequested, this, [this](int) {
        endProgram(false);
        QCoreApplication::quit();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        // The desktop session ends: end as if the window were closed.
        endProgram(false);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { endProgram(false); });
}

GuiShell::~GuiShell()
{
    if (helpKeys_)
        qApp->removeEventFilter(helpKeys_.get());
    // In the reverse order of their making: a subsystem goes before the
    // services it was given, the windows before the data modules they are
    // bound to, and a subsystem that owns its window deletes it before the
    // main window (its parent) would.
    import_.reset();
    charts_.reset();
    newProject_.reset();
    reports_.reset();
    periods_.reset();
    vouchers_.reset();
    accounts_.reset();
    users_.reset();
    prefs_.reset();
    lists_.reset();
    backup_.reset();
    storeWindow_.reset();
    currency_.reset();
    mainWindow_.reset();
    store_.reset();
}

void GuiShell::show()
{
    mainWindow_->show();
}

void GuiShell::endProgram(bool interactive)
{
    if (ended_)
        return;
    ended_ = true;
    const auto closeProject = [this] {
        if (hooks_.closeProject)
            hooks_.closeProject();
    };
    QString error;
    if (programEnd(state_, closeProject, &error))
        return;
    const QString message = kyo::tr("The settings could not be written: ") + error;
    if (interactive)
        dialogs_.error(message);
    else
        std::fprintf(stderr, "kyo: %s\n", message.toLocal8Bit().constData());
}

namespace
{

// kyo FOLDER: the project of that folder becomes the one the start reopens,
// through the same opening and login as every other; a folder not yet in the
// list is added to it.
void openOnStart(GuiShell& shell, const QString& folder)
{
    AppState& state = shell.state();
    const QString full = engine::FolderPath::withSlash(QFileInfo(folder).absoluteFilePath());
    if (store::CheckProjectFolder(full, state.programFolder) != 0) {
        shell.dialogs().error(kyo::tr("KYO data files not found in ") + full);
        return;
    }
    store::ProjectList list = store::ProjectList::read(state.settingsFile);
    int index = list.indexOfFolder(full);
    QString error;
    if (index < 0) {
        index = list.addFolder(full);
        if (!list.write(state.settingsFile, -1, &error)) {
            shell.dialogs().error(kyo::tr("The projects list could not be written: ") + error);
            return;
        }
    }
    if (!settings::writeValue(state.settingsFile, QStringLiteral("sProj"), list.names[index], &error))
        shell.dialogs().error(kyo::tr("The settings could not be written: ") + error);
}

} // namespace

int runProgramWindow(const QString& folder)
{
    auto* application = static_cast<KyoApplication*>(QCoreApplication::instance());
    QApplication::setApplicationName(QStringLiteral("KYO"));
    QApplication::setApplicationVersion(QLatin1String(kyo::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.kyo.Kyo"));
    GuiShell shell(runningProgramFolder());
    application->setReporter([&shell](const QString& message) { shell.dialogs().error(message); });
    if (!folder.isEmpty())
        openOnStart(shell, folder);
    shell.show();
    return QApplication::exec();
}

int runKyo(int argc, char** argv)
{
    return cli::run(kyoCommandLine(), argc, argv);
}

} // namespace kyo::app
