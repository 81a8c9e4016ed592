#include "app/GuiShell.h"
#include "app/JournalCommand.h"

#include "app/BalanceCommand.h"
#include "app/CheckShareCommand.h"

#include "app/ChartCommand.h"
#include "charts/InstallCharts.h"
#include "charts/TFrmChr.h"
#include "app/KyoApplication.h"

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
#include "store/ProjectCheck.h"
#include "store/StoreModule.h"
#include "accounts/AccountsInstall.h"
#include "accounts/TFrmAcc.h"
#include "users/TFrmPas.h"
#include "vouchers/TFrmVou.h"
#include "app/BackupOnTerminal.h"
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
#include "app/ReportCommand.h"
#include "reports/InstallReports.h"
#include "vouchers/InstallVouchers.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <cstring>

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
        [this](const QString& definition) { return periods_->stepper().jobFor(definition); },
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

void printUsage()
{
    const QString text = kyo::tr("Usage: kyo [OPTION]") + QLatin1Char('\n') + kyo::tr("Keeps the books of projects.")
        + QStringLiteral("\n\n  --help     ") + kyo::tr("show this help and exit") + QStringLiteral("\n  --version  ")
        + kyo::tr("show the version and exit") + QStringLiteral("\n  --check FOLDER [--convert]\n             ")
        + kyo::tr("check a project folder as an opening does, without a window; --convert converts an older header")
        + QStringLiteral("\n  FOLDER     ")
        + kyo::tr("open the project in FOLDER (adding it to the projects list when it is not listed) and ask for the login")
        + QStringLiteral("\n  --backup FOLDER [ARCHIVE] [--replace]\n             ")
        + kyo::tr("back the project up into ARCHIVE, or under the next new name in the folder of the last backup; --replace replaces an existing ARCHIVE")
        + QStringLiteral("\n  --restore ARCHIVE FOLDER [--replace]\n             ")
        + kyo::tr("restore a backup into FOLDER, creating it, and list the project; --replace replaces a project in FOLDER")
        + QStringLiteral("\n  --report FOLDER --user NAME (--definition TEXT | --predefined LETTER | --listing NAME)\n"
                         "           [--from YYYY-MM-DD --until YYYY-MM-DD] (--pdf FILE | --csv FILE | --xlsx FILE)\n             ")
        + kyo::tr("run a report without a window; the password comes from KYO_PASSWORD or is asked for")
        + QStringLiteral("\n             ")
        + kyo::tr("NAME of a listing: accounts, lists, currencies, predefined or imports")
        + QStringLiteral("\n  --chart FOLDER --user NAME --kind budget|balances|rates [--definition TEXT | --predefined LETTER]\n"
                         "           [--accounts CODES [--stacked]] [--from YYYY-MM-DD --until YYYY-MM-DD]\n"
                         "           (--pdf FILE | --svg FILE | --csv FILE | --xlsx FILE)\n             ")
        + kyo::tr("draw a chart without a window; CODES are account codes (balances) or currency codes (rates)")
        + QStringLiteral("\n  --balance FOLDER --user NAME [--currency CUR] [--mode C|S|A] [--dates voucher|value]\n"
                         "            [--from YYYY-MM-DD --until YYYY-MM-DD]\n             ")
        + kyo::tr("print every account's balance over the period as CSV; the password comes from KYO_PASSWORD or the terminal")
        + QStringLiteral("\n  --journal FOLDER --user NAME [--from YYYY-MM-DD --until YYYY-MM-DD] FILE\n             ")
        + kyo::tr("write the period's vouchers as a journal ledger and hledger read (FILE - for standard output)")
        + QStringLiteral("\n  --check-share FOLDER [--hold] [--timeout SECONDS]\n             ")
        + kyo::tr("check that a folder shared between machines keeps KYO's locks and writes; --hold on one machine, "
                  "without it on another, or alone on one machine")
        + QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void printVersion()
{
    const QString text = QStringLiteral("KYO ") + kyo::tr("Version ") + QLatin1String(kyo::kVersion) + QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// kyo --check FOLDER: what a user or their support runs on a project that
// will not open. Exit status 0 when the project is sound.
int checkOnTerminal(const QString& programFolder, const QString& folder, bool convert)
{
    if (folder.isEmpty()) {
        std::fputs("kyo: --check needs a project folder\n", stderr);
        return 2;
    }
    const store::ProjectCheckResult result = store::checkProject(folder, programFolder, convert);
    for (const QString& line : result.lines)
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
    return result.sound ? 0 : 1;
}

// Answers --help, --version and --check in the language of the settings.
// Returns -1 when none was asked for.
int answerOnTerminal(int argc, char** argv)
{
    bool help = false;
    bool version = false;
    bool check = false;
    bool convert = false;
    bool balance = false;
    // --backup and --restore replace an archive or a project only when asked
    bool replace = false;
    QString checkFolder;
    // --backup FOLDER [ARCHIVE] and --restore ARCHIVE FOLDER
    QString archiveCommand;
    QStringList archiveArguments;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check-share") == 0)
            return checkShareEntry(argc, argv);
        if (std::strcmp(argv[i], "--report") == 0 || std::strcmp(argv[i], "--chart") == 0) {
            // painting pages needs a GUI application, never a screen
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication gui(argc, argv);
            const QString folder = programFolderOf(QCoreApplication::applicationFilePath());
            translation::selectLanguage(folder, settings::readLanguage(settings::locateSettingsFile(folder)));
            QStringList arguments;
            for (int k = 1; k < argc; ++k)
                arguments << QString::fromLocal8Bit(argv[k]);
            if (std::strcmp(argv[i], "--chart") == 0)
                return chartOnTerminal(folder, arguments);
            return reportOnTerminal(folder, arguments);
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--journal") == 0) {
            QCoreApplication core(argc, argv);
            const QString folder = programFolderOf(QCoreApplication::applicationFilePath());
            translation::selectLanguage(folder, settings::readLanguage(settings::locateSettingsFile(folder)));
            return journalOnTerminal(QCoreApplication::arguments().mid(1), folder);
        }
    }
    for (int i = 1; i < argc; ++i) {
        balance = balance || std::strcmp(argv[i], "--balance") == 0;
        if (std::strcmp(argv[i], "--backup") == 0 || std::strcmp(argv[i], "--restore") == 0) {
            archiveCommand = QString::fromLatin1(argv[i]);
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0 && archiveArguments.size() < 2)
                archiveArguments << QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        help = help || std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        version = version || std::strcmp(argv[i], "--version") == 0;
        convert = convert || std::strcmp(argv[i], "--convert") == 0;
        replace = replace || std::strcmp(argv[i], "--replace") == 0;
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
            if (i + 1 < argc)
                checkFolder = QString::fromLocal8Bit(argv[++i]);
        }
    }
    if (!help && !version && !check && !balance && archiveCommand.isEmpty())
        return -1;
    QCoreApplication core(argc, argv);
    const QString folder = programFolderOf(QCoreApplication::applicationFilePath());
    translation::selectLanguage(folder, settings::readLanguage(settings::locateSettingsFile(folder)));
    const QString settingsFile = settings::locateSettingsFile(folder);
    archiveArguments << QString() << QString();
    if (help)
        printUsage();
    else if (archiveCommand == QLatin1String("--backup"))
        return backupOnTerminal(folder, settingsFile, archiveArguments[0], archiveArguments[1], replace);
    else if (archiveCommand == QLatin1String("--restore"))
        return restoreOnTerminal(folder, settingsFile, archiveArguments[0], archiveArguments[1], replace);
    else if (version)
        printVersion();
    else if (balance)
        return balanceOnTerminal(argc, argv, folder);
    else
        return checkOnTerminal(folder, checkFolder, convert);
    std::fflush(stdout);
    return 0;
}


// The project folder named on the command line, if any: the one argument
// that is not an option.
QString folderArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            return QString::fromLocal8Bit(argv[i]);
    return {};
}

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

int runKyo(int argc, char** argv)
{
    if (const int answered = answerOnTerminal(argc, argv); answered >= 0)
        return answered;
    KyoApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KYO"));
    QApplication::setApplicationVersion(QLatin1String(kyo::kVersion));
    QApplication::setDesktopFileName(QStringLiteral("org.kyo.Kyo"));
    GuiShell shell(programFolderOf(QCoreApplication::applicationFilePath()));
    application.setReporter([&shell](const QString& message) { shell.dialogs().error(message); });
    if (const QString folder = folderArgument(argc, argv); !folder.isEmpty())
        openOnStart(shell, folder);
    shell.show();
    return QApplication::exec();
}

} // namespace kyo::app
