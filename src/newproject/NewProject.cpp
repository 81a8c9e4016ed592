#include "newproject/NewProject.h"
#include "core/EngineMessages.h"
#include "core/HelpContexts.h"
#include "periods/BalanceRun.h"

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/Translation.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
#include "store/ProjectFiles.h"
#include "newproject/NewProjectRules.h"
#include "definition/ReportDefinition.h"
#include "store/ProjectFolder.h"
#include "store/ProjectList.h"
#include "store/ProjectSession.h"
#include "store/StoreHelpers.h"
#include "store/TableLayouts.h"

#include <QDir>
#include <QFileInfo>

namespace kyo::newproject {

NewProject::NewProject(const NewProjectContext& context) : c_(context) { }

bool NewProject::projectOpen() const { return c_.session.isOpen(); }

QString NewProject::longDateFormat() const { return c_.app.dateFormats.longFormat.trimmed(); }

void NewProject::start(Mode mode)
{
    mode_ = mode;
    if (mode == Describe) {
        if (projectOpen())
            folder = engine::Folder::of(QDir::cleanPath(c_.app.projectFolder)).path();
        else
            folder = defaultProjectFolder();
        description.clear();
        closePeriod = true;
        fillAccounts();
        title.clear();
        code.clear();
        currency.clear();
        decimals = QStringLiteral("2");
    } else if (mode == Complete) {
        const store::ProjectHeader& header = c_.session.header;
        // the same run of the window keeps what the source step filled in;
        // a later opening starts from the project's own header and currencies
        if (title.isEmpty())
            title = cleanTitle(header.title);
        if (code.isEmpty() && !header.projectCode.startsWith(QLatin1Char('*')))
            code = cleanCode(header.projectCode);
        if (currency.isEmpty()) {
            try {
                const auto list = currencyList(store::projectFile(c_.app.projectFolder, store::ProjectFile::Currencies));
                if (!list.empty()) {
                    currency = list.front().first;
                    decimals = QString::number(list.front().second);
                }
            } catch (const engine::EngineError&) {
                // a damaged currency table is rebuilt by the completion anyway
            }
        }
        if (decimals.isEmpty())
            decimals = QStringLiteral("2");
        period = QStringLiteral("1");
        startDate = c_.app.today;
        leaveDate();
    }
    error_.clear();
    focus_ = Field::None;
    setView();
}

void NewProject::fillAccounts()
{
    accounts.clear();
    account = -1;
    if (!projectOpen())
        return;
    try {
        using namespace store::AccountField;
        for (const engine::RecordView& r : engine::RecordScan::open(store::projectFile(c_.app.projectFolder, store::ProjectFile::Accounts))) {
            if (r.trimmed(ACCSER) == QLatin1String("0") && r.trimmed(ACCTYP) == QLatin1String("I"))
                accounts << r.trimmed(ACCCOD).leftJustified(7, QLatin1Char(' ')) + r.trimmed(ACCDES);
        }
    } catch (const engine::EngineError& e) {
        c_.dialogs.engineError(e);
    }
}

void NewProject::setView()
{
    copyChosen = false;
    copyPanelShown = false;
    copyEnabled = projectOpen();
    if (copyEnabled)
        chooseCopy();
}

void NewProject::leaveDescription() { description = cleanDescription(description); }
void NewProject::leaveTitle() { title = cleanTitle(title); }
void NewProject::leaveCode() { code = cleanCode(code); }

void NewProject::leavePeriod()
{
    period = QString::number(periodLength(period));
    leaveDate();
}

void NewProject::leaveDate()
{
    startDate = periodStart(startDate, periodLength(period), c_.app.dateFormats.yearFirst());
}

void NewProject::leaveCurrency() { currency = cleanCurrency(currency); }
void NewProject::leaveDecimals() { decimals = QString::number(referenceDecimals(decimals)); }

void NewProject::browse()
{
    error_.clear();
    QString start = folder.trimmed();
    while (start.endsWith(QLatin1Char('/')) && start.size() > 1)
        start.chop(1);
    while (!start.isEmpty() && !QFileInfo(expandFolder(start)).isDir())
        start.chop(1);
    if (const auto chosen = store::BrowseForFolder(c_.dialogs, kyo::tr(N_("Select a folder")),
            start.isEmpty() ? QString() : expandFolder(start)))
        folder = *chosen;
}

void NewProject::chooseCopy()
{
    if (!copyEnabled)
        return;
    copyChosen = true;
    copyPanelShown = true;
    const bool alreadyClosed = c_.session.header.closed;
    closeShown = !alreadyClosed;
    balancesEnabled = alreadyClosed || closePeriod;
    if (!(alreadyClosed && closePeriod))
        balances = false;
    if (!balancesEnabled)
        balances = false;
    accountsEnabled = balances;
}

void NewProject::chooseNew()
{
    copyChosen = false;
    copyPanelShown = false;
}

void NewProject::toggleClose(bool checked)
{
    closePeriod = checked;
    chooseCopy();
}

void NewProject::toggleBalances(bool checked)
{
    balances = checked && balancesEnabled;
    if (!balances)
        account = -1;
    accountsEnabled = balances;
}

NewProject::Outcome NewProject::accept()
{
    switch (mode_) {
    case Describe:
        return acceptDescribe();
    case Source:
        return acceptSource();
    case Enter:
        return Outcome::Stay;
    case Complete:
        return acceptComplete() ? Outcome::CloseWithOk : Outcome::Stay;
    }
    return Outcome::Stay;
}

NewProject::Outcome NewProject::acceptDescribe()
{
    leaveDescription();
    folder = folder.trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString failure = folderProblem(folder, c_.app.programFolder);
    if (description.isEmpty())
        failure = kyo::tr(N_("Description"));
    folderFull_ = expandFolder(folder);
    if (failure.isEmpty()) {
        store::ProjectList list = store::ProjectList::read(c_.app.settingsFile);
        int named = -1;
        for (int i = 0; i < list.size(); ++i)
            if (list.names[i].compare(description, Qt::CaseInsensitive) == 0)
                named = i;
        const auto exists = [](const QString& name) -> QString {
            return kyo::tr(N_("Project")) + kyo::tr(N_(" exists already")) + QStringLiteral(" : ") + name;
        };
        if (named >= 0) {
            error_ = exists(list.names[named]);
            return Outcome::Stay;
        }
        const int listed = list.indexOfFolder(folderFull_);
        if (listed >= 0) {
            platform::MessageRequest question;
            question.kind = platform::MessageKind::Warning;
            question.text = exists(list.names[listed]) + QLatin1Char('\n') + kyo::tr(N_("Change description?"));
            question.buttons = platform::Buttons::YesNo;
            question.topLeft = questionTopLeft;
            if (c_.dialogs.message(question) != platform::Answer::Yes)
                return Outcome::Stay;
            list.names[listed] = description;
            QString problem;
            if (!list.write(c_.app.settingsFile, -1, &problem)) {
                error_ = kyo::tr(N_("The projects list could not be written: ")) + problem;
                return Outcome::Stay;
            }
        }
        if (!QFileInfo(folderFull_).isDir()) {
            if (!QDir().mkpath(folderFull_))
                failure = kyo::tr(N_("Unable to create path"));
        } else {
            // a making or a completion that died in this folder is finished
            // or undone before the folder is judged
            try {
                for (const QString& message : c_.session.recovery.recover(folderFull_))
                    c_.dialogs.information(message);
            } catch (const engine::EngineError& e) {
                c_.dialogs.engineError(e);
                return Outcome::Stay;
            }
            if (store::CheckProjectFolder(folderFull_, c_.app.programFolder) == 0)
                return enter(false, nullptr);
        }
    }
    if (!failure.isEmpty()) {
        error_ = failure;
        return Outcome::Stay;
    }
    error_.clear();
    mode_ = Source;
    setView();
    return Outcome::Next;
}

bool NewProject::computeBalances(const QString& accountsPath)
{
    const store::ProjectSession& session = c_.session;
    const QDate last = session.period.lastDay;
    const definition::ReportDefinition definition = session.reportDefinition.balanceRun(last.addDays(2), last);
    c_.session.reportDefinition = definition;

    periods::BalanceJob job = c_.balanceJobs.jobFor(definition);
    // the copy's accounts receive the figures; the open project's stay as they are
    job.accountsPath = accountsPath;
    job.writeAccounts = true;
    job.gatherVouchers = false;
    // inside the job that makes the project: its progress window shows the calculation
    const periods::BalanceResult result = c_.balances.runBalances(job);
    if (result.outcome != periods::Completed && !result.error.isEmpty())
        error_ = result.error;
    return result.outcome == periods::Completed;
}

NewProject::Outcome NewProject::acceptSource()
{
    error_.clear();
    MakeJob job;
    job.folder = folderFull_;
    job.programFolder = c_.app.programFolder;
    job.settingsFile = c_.app.settingsFile;
    job.name = description;
    const bool copied = copyChosen && projectOpen();
    if (copied) {
        store::ProjectSession& session = c_.session;
        title = session.header.title;
        code = session.header.projectCode;
        try {
            const auto list = currencyList(store::projectFile(c_.app.projectFolder, store::ProjectFile::Currencies));
            if (!list.empty()) {
                currency = list.front().first;
                decimals = QString::number(list.front().second);
            }
        } catch (const engine::EngineError& e) {
            error_ = platform::engineReason(e.message());
            return Outcome::Stay;
        }
        job.copied = true;
        job.sourceFolder = c_.app.projectFolder;
        job.header = session.header;
        const bool withBalances = balances && account >= 0 && account < accounts.size();
        if (withBalances) {
            job.header.projectCode = QLatin1Char('*') + accounts[account].left(6);
            job.balances = [this](const QString& path) { return computeBalances(path); };
        }
        if (closePeriod && !session.header.closed) {
            const int lastDay = store::dayNumber(session.period.lastDay);
            job.header.closed = true;
            job.header.workingDate = lastDay;
            job.sourceHeader = [&session, lastDay] {
                // the open project's session belongs to the window thread
                bool written = false;
                jobs::onStartingThread([&] {
                    session.header.closed = true;
                    session.header.workingDate = lastDay;
                    written = session.WriteHeader();
                });
                return written;
            };
        }
        job.header.title.clear();
    } else {
        job.sourceFolder = c_.app.programFolder;
        job.header = store::readHeader(c_.app.programFolder, c_.app.today);
    }
    // copying the tables (and calculating the balances) as one job behind the
    // progress window; Cancel, or a failure, removes what it wrote
    MakeOutcome made = MakeOutcome::Cancelled;
    const jobs::Outcome outcome = c_.dialogs.jobRunner().run(
        { kyo::tr(N_("New Project")), QStringLiteral("PrgNew"), app::help::kNewProject, {}, false },
        [&](jobs::JobControl& control) {
            job.progress = control.shareCallback(kyo::tr(N_("Copying the tables")));
            try {
                made = makeProject(job);
            } catch (const engine::EngineError& e) {
                throw jobs::Failure(platform::engineReason(e.message()));
            }
        });
    if (outcome.failed()) {
        error_ = outcome.error;
        return Outcome::Stay;
    }
    if (!outcome.finished() || made == MakeOutcome::Cancelled)
        return Outcome::Stay;
    return enter(copied, &job);
}

NewProject::Outcome NewProject::enter(bool copied, const MakeJob* job)
{
    mode_ = Enter;
    if (projectOpen())
        c_.session.CloseProject();
    if (!job) {
        // an existing project: only its entry is made (or moved to the top)
        store::ProjectList list = store::ProjectList::read(c_.app.settingsFile);
        const int listed = list.indexOf(description);
        if (listed >= 0)
            list.remove(listed);
        list.names.prepend(description);
        list.folders.prepend(folderFull_);
        QString problem;
        if (!list.write(c_.app.settingsFile, -1, &problem)) {
            mode_ = Describe;
            error_ = kyo::tr(N_("The projects list could not be written: ")) + problem;
            return Outcome::Stay;
        }
    }
    (void)copied;
    c_.app.projectName = description;
    c_.app.projectFolder = folderFull_;
    return Outcome::CloseWithOk;
}

bool NewProject::acceptComplete()
{
    leavePeriod();
    leaveDecimals();
    focus_ = Field::None;
    if (title.trimmed().isEmpty())
        focus_ = Field::Title;
    else if (currency.size() != 3 || currency.contains(QLatin1Char(' ')))
        focus_ = Field::Currency;
    if (focus_ != Field::None) {
        c_.tones.refusal();
        return false;
    }
    if (code.startsWith(QLatin1Char('*')))
        code = code.mid(1);
    Completion completion;
    completion.title = title.trimmed();
    completion.code = code;
    completion.months = periodLength(period);
    completion.startDate = startDate;
    completion.currency = currency;
    completion.decimals = referenceDecimals(decimals);
    try {
        c_.session.header = completeProject(c_.app.projectFolder, completion, c_.app.today);
    } catch (const engine::EngineError& e) {
        c_.dialogs.engineError(e, kyo::tr(N_("The new project could not be completed: ")));
        return false;
    }
    return true;
}

} // namespace kyo::newproject
