#include "import/ImportSession.h"
#include "core/HelpContexts.h"
#include "core/EngineMessages.h"

#include "core/AppState.h"
#include "core/DateFormats.h"
#include "core/Dialogs.h"
#include "core/Translation.h"
#include "currency/Currencies.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "engine/RecordScan.h"
#include "store/ProjectFiles.h"
#include "store/ProjectHeader.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "vouchers/VoucherNumbering.h"

#include <QDir>
#include <QFileInfo>

namespace kyo::import
{

namespace
{

QString anotherUser()
{
    return kyo::tr("Another user is editing") + QStringLiteral(" TblVou \r\n") + kyo::tr("Try later");
}

} // namespace

QStringList expenseAccounts(const QString& accountsPath, int series)
{
    namespace AF = store::AccountField;
    QStringList out;
    for (const engine::RecordView& r : engine::RecordScan::open(accountsPath, engine::OpenMode::SqlShared)) {
        if (r.text(AF::ACCSER) != QString::number(series) || r.text(AF::ACCTYP) != QLatin1String("E"))
            continue;
        out << r.text(AF::ACCCOD) + QLatin1Char(' ') + r.text(AF::ACCDES);
    }
    return out;
}

std::vector<ImportSettings> automaticSources(const std::vector<ImportSettings>& history, const QString& targetFolder,
    const QDate& today)
{
    std::vector<ImportSettings> rows;
    for (const ImportSettings& row : history) {
        if (row.summarize)
            continue;
        auto same = [&](const ImportSettings& known) {
            if (!row.project.isEmpty())
                return known.project.compare(row.project, Qt::CaseInsensitive) == 0;
            return engine::Folder(known.source).sameAs(row.source);
        };
        ImportSettings entry = row;
        entry.tag.clear();
        auto it = std::find_if(rows.begin(), rows.end(), same);
        if (it != rows.end())
            *it = entry; // a later run of the same source replaces the earlier
        else
            rows.push_back(entry);
    }
    std::vector<ImportSettings> left;
    for (ImportSettings& row : rows) {
        const SourceInfo info = checkSource(row.source, targetFolder, history);
        if (!info.hasNew())
            continue;
        row.sourceFirst = numberText(info.next);
        row.sourceLast = numberText(info.last);
        row.project = info.project.isEmpty() ? row.project : info.project;
        row.date = today;
        row.tag.clear();
        left.push_back(row);
    }
    return left;
}

ImportSession::ImportSession(const ImportContext& context)
    : c_(context)
{
}

ImportSession::~ImportSession() = default;

QString ImportSession::folder() const
{
    return engine::Folder(c_.app.projectFolder).path();
}

void ImportSession::releaseRun()
{
    if (!run_)
        return;
    run_.reset();
    try {
        if (vouchersWereOpen_ && !c_.dm.TblVou.isOpen())
            c_.dm.TblVou.open();
        if (historyWasOpen_ && !c_.dm.TblImp.isOpen())
            c_.dm.TblImp.open();
    } catch (const engine::EngineError& e) {
        c_.dialogs.engineError(e);
    }
    vouchersWereOpen_ = historyWasOpen_ = false;
}

void ImportSession::loadHistory()
{
    try {
        history_ = readHistory(store::projectFile(folder(), store::ProjectFile::ImportHistory));
    } catch (const engine::EngineError& e) {
        history_.clear();
        c_.dialogs.engineError(e);
    }
    hasHistory = !history_.empty();
}

void ImportSession::open()
{
    releaseRun();
    finished = false;
    loadHistory();
    settings = hasHistory ? history_.back() : ImportSettings();
    settings.tag.clear();
    settings.date = c_.app.today;
    expenses_.assign(5, {});
    for (int s = 0; s < 5; ++s) {
        try {
            expenses_[static_cast<size_t>(s)] = expenseAccounts(store::projectFile(folder(), store::ProjectFile::Accounts), s);
        } catch (const engine::EngineError&) {
            // an unreadable chart offers no account; the conversion then says why
        }
    }
    automatic.clear();
    selectMode(ImportMode::Setup);
}

void ImportSession::close()
{
    releaseRun();
    accounts_.reset();
}

void ImportSession::selectMode(ImportMode m)
{
    releaseRun();
    mode = m;
    printPanel = false;
    panelEnabled = true;
    message.clear();
    switch (m) {
    case ImportMode::History:
        historyIndex_ = static_cast<int>(history_.size()) - 1;
        if (historyIndex_ >= 0)
            settings = history_[static_cast<size_t>(historyIndex_)];
        break;
    case ImportMode::Setup:
        settings.targetFirst = numberText((c_.dm.state.lastVoucherNumber + 1) % vouchers::kVoucherNumberModulus);
        if (settings.source.size() > 1) {
            const QString typed = settings.source;
            settings.source.clear(); // the range starts afresh
            leaveSource(typed, settings.sourceFirst, settings.sourceLast);
            return;
        }
        break;
    case ImportMode::Automatic:
        findAutomaticSources();
        return;
    }
    display();
}

bool ImportSession::sourcePasses(bool messages)
{
    source = checkSource(settings.source, folder(), history_);
    settings.project = source.project;
    if (!source.passed()) {
        if (messages) {
            settings.project.clear();
            c_.dialogs.error(sourceMessage(source));
        }
        return false;
    }
    if (!messages) {
        settings.sourceFirst = numberText(source.next);
        settings.sourceLast = numberText(source.last);
    }
    return true;
}

bool ImportSession::takeTypedSource(const QString& typed, const QString& startText, const QString& endText)
{
    if (mode != ImportMode::Setup || typed == settings.source)
        return true;
    leaveSource(typed, startText, endText);
    return source.passed();
}

void ImportSession::leaveSource(const QString& typed, const QString& startText, const QString& endText)
{
    const bool sourceChanged = typed.compare(settings.source, Qt::CaseInsensitive) != 0;
    settings.source = typed;
    if (!sourcePasses(true)) {
        display();
        return;
    }
    int start = numberOf(startText);
    int end = numberOf(endText);
    if (sourceChanged) {
        start = source.next;
        end = source.last;
    } else {
        if (start < source.first || start > source.last)
            start = source.first;
        if (end < source.first || end > source.last)
            end = source.last;
        if (end < start)
            end = start;
    }
    settings.sourceFirst = numberText(start);
    settings.sourceLast = numberText(end);
    settings.targetLast = numberText((c_.dm.state.lastVoucherNumber + (end - start + 1)) % vouchers::kVoucherNumberModulus);
    display();
}

QString ImportSession::browseStart(const QString& typed)
{
    QString path = typed;
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    while (!path.isEmpty() && !QFileInfo(path).isDir())
        path.chop(1);
    return path;
}

void ImportSession::setSeriesAction(int series, SeriesAction action)
{
    settings.setAction(series, action);
    display();
}

void ImportSession::setSeriesDetail(int series, const QString& text)
{
    if (settings.action(series) == SeriesAction::Specify)
        settings.account = text.section(QLatin1Char(' '), 0, 0);
    else if (settings.action(series) == SeriesAction::Copy)
        settings.setLevel(series, text.trimmed().toInt());
    display();
}

void ImportSession::setSummarize(bool checked)
{
    settings.summarize = checked;
    display();
}

void ImportSession::moveInHistory(HistoryMove move)
{
    if (history_.empty())
        return;
    const int last = static_cast<int>(history_.size()) - 1;
    switch (move) {
    case HistoryMove::First: historyIndex_ = 0; break;
    case HistoryMove::Prior: historyIndex_ = std::max(0, historyIndex_ - 1); break;
    case HistoryMove::Next: historyIndex_ = std::min(last, historyIndex_ + 1); break;
    case HistoryMove::Last: historyIndex_ = last; break;
    }
    settings = history_[static_cast<size_t>(historyIndex_)];
    display();
}

bool ImportSession::findAutomaticSources()
{
    automatic = automaticSources(history_, folder(), c_.app.today);
    display();
    if (automatic.empty()) {
        c_.dialogs.information(kyo::tr("Nothing to import"));
        return false;
    }
    return true;
}

void ImportSession::tagKey(int row, TagKey key)
{
    auto toggle = [](ImportSettings& r) { r.tag = r.tag == QString(kTagMark) ? QString() : QString(kTagMark); };
    switch (key) {
    case TagKey::Space:
    case TagKey::ShiftSpace:
        if (row >= 0 && row < static_cast<int>(automatic.size()))
            toggle(automatic[static_cast<size_t>(row)]);
        break;
    case TagKey::F5:
        for (ImportSettings& r : automatic)
            r.tag = QString(kTagMark);
        break;
    case TagKey::F6:
        for (ImportSettings& r : automatic)
            r.tag.clear();
        break;
    }
    display();
}

jobs::JobRequest ImportSession::importRequest() const
{
    return { kyo::tr("Import"), QStringLiteral("PrgImp"), app::help::kImport, {}, false };
}

void ImportSession::proceed()
{
    if (printPanel) {
        proceedRun();
        return;
    }
    if (mode == ImportMode::Setup) {
        if (!sourcePasses(true)) {
            display();
            return;
        }
        const QString warning = rangeWarning(numberOf(settings.sourceFirst), numberOf(settings.sourceLast), source.next);
        if (!warning.isEmpty()
            && c_.dialogs.ask(platform::MessageKind::Warning, warning, platform::Buttons::OkCancel) != platform::Answer::Ok)
            return;
        ImportSettings row = settings;
        row.tag = QString(kTagMark);
        automatic = { row };
    } else if (mode != ImportMode::Automatic) {
        return;
    }
    prepareRun();
}

bool ImportSession::prepareRun()
{
    std::vector<ImportSettings> rows;
    for (const ImportSettings& r : automatic)
        if (r.tag == QString(kTagMark))
            rows.push_back(r);
    if (rows.empty())
        return false;
    // the run holds the vouchers and the history itself
    vouchersWereOpen_ = c_.dm.TblVou.isOpen();
    historyWasOpen_ = c_.dm.TblImp.isOpen();
    c_.dm.TblVou.close();
    c_.dm.TblVo1.close();
    c_.dm.QryVou.close();
    c_.dm.TblImp.close();
    try {
        run_ = std::make_unique<ImportRun>(folder());
        accounts_ = std::make_unique<AccountIndex>(readAccountIndex(store::projectFile(folder(), store::ProjectFile::Accounts)));
    } catch (const engine::EngineError& e) {
        releaseRun();
        if (e.message().contains(QLatin1String("exclusively")) || e.message().contains(QLatin1String("another")))
            c_.dialogs.warning(anotherUser());
        else
            c_.dialogs.engineError(e);
        return false;
    }
    message = kyo::tr("Checking ...");
    display();
    RunContext context;
    context.projectFolder = folder();
    context.lastVoucherNumber = c_.dm.state.lastVoucherNumber;
    context.workingDate = store::dateOfDayNumber(c_.session.header.workingDate);
    context.user = c_.app.loggedInUser;
    context.today = c_.app.today;
    context.accounts = accounts_.get();
    for (const currency::CurrencyEntry& e : c_.currencies.CurList)
        context.currencies << e.code;
    // the conversion as a job behind the progress window; Cancel ends it
    // before the next source, and nothing of the project has changed
    std::optional<QString> failed;
    const jobs::Outcome outcome = c_.dialogs.jobRunner().run(importRequest(), [&](jobs::JobControl& control) {
        try {
            failed = run_->prepare(rows, context, &control);
        } catch (const engine::EngineError& e) {
            failed = platform::engineReason(e.message());
        }
    });
    message.clear();
    if (outcome.failed())
        failed = outcome.error;
    if (outcome.stopped()) {
        releaseRun();
        display();
        return false;
    }
    if (failed) {
        releaseRun();
        display();
        c_.dialogs.error(*failed);
        return false;
    }
    automatic = rows;
    countText = QString::number(run_->count()) + kyo::tr(" vouchers to be imported");
    printPanel = true;
    panelEnabled = false;
    display();
    return true;
}

void ImportSession::proceedRun()
{
    if (!run_)
        return;
    // Proceed as a job: Cancel before the vouchers are appended undoes what
    // it began; after that it runs to its end
    std::optional<QString> failure;
    const jobs::Outcome outcome = c_.dialogs.jobRunner().run(importRequest(), [&](jobs::JobControl& control) {
        try {
            run_->proceed(automatic, &control);
        } catch (const engine::EngineError& e) {
            failure = platform::engineReason(e.message());
        }
    });
    if (outcome.failed())
        failure = outcome.error;
    if (!outcome.finished() || failure) {
        releaseRun();
        printPanel = false;
        panelEnabled = true;
        display();
        if (failure) {
            platform::MessageRequest box { platform::MessageKind::Error, kyo::tr("Import failed"), platform::Buttons::Ok, 118, {}, {}, *failure };
            c_.dialogs.message(box);
        }
        return;
    }
    const std::uint32_t count = run_->count();
    const int first = run_->firstNumber();
    const QString numbersRunningOut = vouchers::periodNumbersMessage(run_->periodVouchers());
    if (print != PrintChoice::Never) {
        try {
            run_->queueForPrinting(automatic,
                kyo::tr("This voucher was IMPORTED on ") + app::formatDate(c_.app.today, c_.app.dateFormats.longFormat).trimmed());
        } catch (const engine::EngineError& e) {
            c_.dialogs.engineError(e);
        }
    }
    releaseRun();
    if (count > 0)
        c_.dm.state.lastVoucherNumber = (first + static_cast<int>(count) - 1) % vouchers::kVoucherNumberModulus;
    c_.dialogs.information(QString::number(count) + kyo::tr(" vouchers imported"));
    if (!numbersRunningOut.isEmpty())
        c_.dialogs.warning(numbersRunningOut);
    if (print == PrintChoice::Now && count > 0)
        c_.printQueue.printQueueFrom(numberText(first));
    finished = true;
    loadHistory();
    selectMode(ImportMode::History);
}

int ImportSession::seriesCount(int series) const
{
    const int count = c_.dm.state.seriesCount[static_cast<size_t>(series)];
    if (count == -1 && !c_.dm.state.seriesBudgeted[static_cast<size_t>(series)])
        return 0;
    return std::abs(count);
}

QString ImportSession::seriesName(int series) const
{
    const QString name = c_.dm.state.seriesName[static_cast<size_t>(series)].trimmed();
    return name.isEmpty() ? QString::number(series) : name;
}

QStringList ImportSession::levelChoices(int series) const
{
    QStringList out;
    for (int l = 0; l <= std::max(0, c_.dm.state.greatestDepth[static_cast<size_t>(series)]); ++l)
        out << QString::number(l);
    return out;
}

QStringList ImportSession::expenseChoices(int series) const
{
    return series < static_cast<int>(expenses_.size()) ? expenses_[static_cast<size_t>(series)] : QStringList();
}

int ImportSession::detailIndex(int series) const
{
    switch (settings.action(series)) {
    case SeriesAction::Copy: {
        const int i = static_cast<int>(levelChoices(series).indexOf(QString::number(settings.level(series))));
        return i < 0 ? 0 : i;
    }
    case SeriesAction::Specify: {
        const QStringList choices = expenseChoices(series);
        for (int i = 0; i < choices.size(); ++i)
            if (!settings.account.isEmpty() && choices[i].section(QLatin1Char(' '), 0, 0) == settings.account)
                return i;
        return -1;
    }
    case SeriesAction::Ignore:
        break;
    }
    return -1;
}

bool ImportSession::nextVisible() const
{
    const int s = settings.specifiedSeries();
    return printPanel || mode != ImportMode::Setup || s < 0 || detailIndex(s) >= 0;
}

bool ImportSession::nextEnabled() const
{
    if (printPanel)
        return true;
    if (mode == ImportMode::Setup)
        return true;
    if (mode == ImportMode::Automatic)
        return std::any_of(automatic.begin(), automatic.end(), [](const ImportSettings& r) { return r.tag == QString(kTagMark); });
    return false;
}

QString ImportSession::nextCaption() const
{
    return printPanel ? kyo::tr("&Proceed") : kyo::tr("&Next");
}

QString ImportSession::targetEndText() const
{
    if (mode == ImportMode::Setup && settings.summarize)
        return QStringLiteral("???");
    return settings.targetLast;
}

QString ImportSession::dateFormat() const
{
    return c_.app.dateFormats.shortFormat;
}

void ImportSession::display()
{
    if (changed)
        changed();
}

} // namespace kyo::import
