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

    // The data module TDM1 comes first: every window binds to its tables.
    // Then the main window, then the windows of the commands in this order:
    // TFrmVou, TFrmPrj, TFrmPyr, TFrmPrf, TFrmRpt, TFrmNew, TFrmPas, TFrmAcc,
    // TFrmCur, TFrmBal, TFrmFlt, TFrmImp, the report layouts TFrmQ1L,
    // TFrmQ1S, TFrmQ1V, TFrmQ1C, and last the data module TDM2. Each
    // subsystem makes its window here and fills its hooks.
    store_ = std::make_unique<store::StoreModule>(state_, dialogs_);
    mainWindow_ = std::make_unique<TFrmAll>(state_, dialogs_, hooks_);
    dialogs_.setFallbackParent(mainWindow_.get());
    store_->createWindows(mainWindow_.get());
    store_->install(
        hooks_, [this] { mainWindow_->UpdateMenus(); },
        [this](const QString& text, bool busy) {
            mainWindow_->SetStatus(busy ? TFrmAll::StatusColour::Busy : TFrmAll::StatusColour::Normal, text);
        });
    backup_ = backup::installBackup({state_, store_->session(), dialogs_, hooks_, mainWindow_.get()});
    lists_ = lists::installLists({store_->dm(), dialogs_, hooks_, mainWindow_.get()});
    prefs_ = prefs::installPreferences(
        {{state_, store_->session(), dialogs_, [this] { return currency_->currencies().StartDate; }, {}}, hooks_,
         mainWindow_.get()});
    users::UsersContext users{state_, store_->session(), dialogs_, hooks_, mainWindow_.get()};
    users_ = users::installUsers(users);
    accounts::AccountsContext accounts{store_->dm(), store_->session(), dialogs_, tones_, mainWindow_.get(), hooks_,
        [this] { return currency_->currencies().packed(); }, [this] { return currency_->currencies().SelCur; }};
    accounts_ = accounts::installAccounts(accounts);
    currency_ = currency::installCurrencies({store_->dm(), store_->session(), dialogs_, tones_, hooks_, mainWindow_.get()});
    store_->currencyCount = [this] { return currency_->currencies().CurCount(); };
    store_->createLastModule();
    // The voucher window binds the account queries of TDM2, so it is made
    // once that data module exists.
    vouchers_ = vouchers::installVouchers({state_, store_->dm(), *store_->dm2(), store_->session(),
        currency_->currencies(), dialogs_, tones_, hooks_, mainWindow_.get(), [this] { mainWindow_->openCalculator(); }});
    reports_ = reports::installReports(
        {state_, store_->dm(), store_->session(), currency_->currencies(), dialogs_, hooks_, mainWindow_.get()});
    // the definition's "Filter" buttons use the one filter builder
    reports_->setFilterBuilder([editor = vouchers_->filterEditor()](const QString& folder, const QString& table,
                                   const QString& expression) {
        return editor({engine::FolderPath::resolve(folder, table), expression});
    });
    periods_ = periods::installPeriods({state_, store_->dm(), store_->session(), dialogs_, hooks_, mainWindow_.get(),
        [this] { return currency_->currencies().CurCount(); },
        [this](QStringView code, QDate date) { return currency_->currencies().CurRate(code, date); }});
    newProject_ = newproject::installNewProject({{state_, store_->session(), dialogs_, tones_,
        [this](const definition::ReportDefinition& definition) { return periods_->stepper().jobFor(definition); },
        [this](periods::BalanceJob& job) { return periods_->runBalances(job); }}, hooks_, mainWindow_.get()});
    // the reports' balance calculations show the progress window
    reports_->run().runBalances = [this](periods::BalanceJob job) { return periods_->runBalances(std::move(job)); };
    charts_ = charts::installCharts(
        {state_, store_->dm(), store_->session(), currency_->currencies(), dialogs_, hooks_, mainWindow_.get()});
    charts_->window().runBalances = [this](const periods::BalanceJob& job) { return periods_->runBalances(job); };
    import_ = import::installImport({state_, store_->dm(), store_->session(), currency_->currencies(), dialogs_,
        [this](const QString& first) { vouchers_->printing().PrintQueue(first); }}, hooks_, mainWindow_.get());
    mainWindow_->setProgramEnd([this] { endProgram(true); });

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
    // The windows go before the data modules they are bound to; a
    // subsystem that owns its window deletes it before the main window
    // (its parent) would.
    import_.reset();
    charts_.reset();
    periods_.reset();
    reports_.reset();
    vouchers_.reset();
    currency_.reset();
    accounts_.reset();
    users_.reset();
    prefs_.reset();
    lists_.reset();
    backup_.reset();
    mainWindow_.reset();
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
