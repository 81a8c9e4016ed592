#include "newproject/ProjectMaking.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/RecordScan.h"
#include "store/PendingOperation.h"
#include "store/ProjectFiles.h"
#include "store/ProjectList.h"
#include "store/TableLayouts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace kyo::newproject {

namespace {

using engine::DbfFile;
using engine::EngineError;

// A file and what a writer killed while writing it left beside it.
void removeWithLeftovers(const QString& path)
{
    QFile::remove(path);
    engine::AtomicFile::removeLeftovers(path);
}

// The files a making writes into the folder: every table and the header.
void removeMade(const QString& folder)
{
    for (int number = 1; number <= store::ProjectFile::Header; ++number)
        removeWithLeftovers(store::projectFile(folder, number));
    store::removeOperationsLock(folder);
}

// What a header write killed half-way left beside the header.
void removeHeaderLeftovers(const QString& folder)
{
    engine::AtomicFile::removeLeftovers(store::projectFile(folder, store::ProjectFile::Header));
}

QString folderOfRecord(const store::PendingRecord& record)
{
    return engine::Folder::of(record.path).path();
}

void writeList(const QString& settingsFile, const QString& name, const QString& folder)
{
    store::ProjectList list = store::ProjectList::read(settingsFile);
    const int listed = list.indexOf(name);
    if (listed >= 0)
        list.remove(listed);
    list.names.prepend(name);
    list.folders.prepend(folder);
    QString error;
    if (!list.write(settingsFile, -1, &error))
        throw EngineError(kyo::tr(N_("The projects list could not be written: ")) + error, settingsFile);
}

void writeHeaderOrThrow(const QString& folder, const store::ProjectHeader& header)
{
    QString error;
    if (!store::writeHeader(folder, header, nullptr, &error))
        throw EngineError(QStringLiteral(N_("the project header cannot be written: ")) + error,
            store::projectFile(folder, store::ProjectFile::Header));
}

// The saved copy of a table the completion changes, beside the intent file.
QString savedPath(const QString& intentFile, int number)
{
    QString path = intentFile;
    if (path.endsWith(QLatin1String(".ini")))
        path.chop(4);
    return path + QLatin1Char('-') + store::projectFileName(number);
}

constexpr int kCompletedTables[] = { store::ProjectFile::Vouchers, store::ProjectFile::Accounts,
    store::ProjectFile::Currencies };

void restoreSaved(const QString& intentFile, const QString& folder)
{
    for (const int number : kCompletedTables) {
        const QString saved = savedPath(intentFile, number);
        if (QFileInfo::exists(saved)) {
            QFile::remove(store::projectFile(folder, number) + QStringLiteral("-journal"));
            engine::AtomicFile::commit(saved, store::projectFile(folder, number));
        }
    }
}

void dropSaved(const QString& intentFile)
{
    for (const int number : kCompletedTables)
        removeWithLeftovers(savedPath(intentFile, number));
}

} // namespace

MakeOutcome makeProject(const MakeJob& job)
{
    const QString folder = engine::FolderPath::withSlash(job.folder);
    store::PendingOperation op(folder, QString::fromLatin1(kMakingKind),
        { { QStringLiteral("folder"), folder }, { QStringLiteral("name"), job.name } });
    try {
        auto copyFrom = [&](const QString& from, int number) {
            try {
                engine::AtomicFile::copy(store::projectFile(from, number), store::projectFile(folder, number));
            } catch (const EngineError&) {
                throw EngineError(kyo::tr(N_("Error copying ")) + store::projectFile(from, number), store::projectFile(folder, number));
            }
        };
        constexpr double total = std::size(kSourceFiles) + std::size(kTemplateFiles);
        double copied = 0;
        const auto stopped = [&] {
            ++copied;
            return job.progress && !job.progress(copied / total);
        };
        const auto cancel = [&] {
            removeMade(folder);
            op.commit();
            return MakeOutcome::Cancelled;
        };
        for (const int number : kSourceFiles) {
            copyFrom(job.sourceFolder, number);
            if (stopped())
                return cancel();
        }
        for (const int number : kTemplateFiles) {
            copyFrom(job.programFolder, number);
            if (stopped())
                return cancel();
        }
        op.step(QStringLiteral("copied"));
        if (job.balances && !job.balances(store::projectFile(folder, store::ProjectFile::Accounts)))
            return cancel();
        store::ProjectHeader header = job.header;
        header.setupState = 3;
        writeHeaderOrThrow(folder, header);
        op.step(QStringLiteral("made"));
    } catch (...) {
        removeMade(folder);
        op.commit();
        throw;
    }
    // From here the new project is whole: what follows finishes it.
    if (job.sourceHeader && !job.sourceHeader())
        throw EngineError(kyo::tr(N_("The header of the current project could not be written.")),
            store::projectFile(job.sourceFolder, store::ProjectFile::Header));
    op.step(QStringLiteral("source"));
    writeList(job.settingsFile, job.name, folder);
    op.commit();
    return MakeOutcome::Made;
}

QString recoverMaking(const store::PendingRecord& record)
{
    const QString folder = folderOfRecord(record);
    if (record.steps.contains(QStringLiteral("made"))) {
        removeHeaderLeftovers(folder);
        return kyo::tr(N_("The new project in %1 was made, but it was not entered in the projects list.")).arg(folder);
    }
    removeMade(folder);
    return kyo::tr(N_("The new project in %1 was not finished; its files were removed.")).arg(folder);
}

std::vector<std::pair<QString, int>> currencyList(const QString& currencyTable)
{
    std::vector<std::pair<QString, int>> list;
    for (const engine::RecordView& r : engine::RecordScan::open(currencyTable)) {
        const QString code = r.trimmed(store::CurrencyField::CURNAM);
        if (code.isEmpty())
            continue;
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const auto& e) { return e.first == code; });
        if (!known)
            list.emplace_back(code, static_cast<int>(r.integer(store::CurrencyField::CURDEC)));
    }
    return list;
}

store::ProjectHeader completeProject(const QString& projectFolder, const Completion& completion, const QDate& today)
{
    const QString folder = engine::FolderPath::withSlash(projectFolder);
    store::ProjectHeader header = store::readHeader(folder, today);
    store::PendingOperation op(folder, QString::fromLatin1(kCompletionKind));
    QStringList keep;
    for (const int number : kCompletedTables)
        keep << QFileInfo(savedPath(op.record().path, number)).fileName();
    op.setFact(QStringLiteral("keep"), keep.join(QLatin1Char(';')));
    for (const int number : kCompletedTables)
        engine::AtomicFile::copy(store::projectFile(folder, number), savedPath(op.record().path, number));
    op.step(QStringLiteral("saved"));
    try {
        // opening balances when the copy asked for them: "*" + the income account
        const bool opening = header.projectCode.startsWith(QLatin1Char('*'));
        const QString income = header.projectCode.mid(1, 6).trimmed();
        struct Opening {
            QString currency;
            QString transfer;
            double amount;
        };
        std::vector<Opening> openings;
        {
            using namespace store::AccountField;
            auto accounts = DbfFile::open(store::projectFile(folder, store::ProjectFile::Accounts), engine::OpenMode::Exclusive);
            DbfFile::Change change(*accounts);
            engine::StoredRecord record(*accounts);
            for (const engine::RecordView& r : engine::RecordScan(*accounts)) {
                record.take(r);
                const double period = record.number(ACCPER);
                record.set(ACCBAL, period);
                record.set(ACCPER, 0.0);
                QString currency = record.trimmed(ACCCUR);
                if (currency.isEmpty() || record.trimmed(ACCTYP) == QLatin1String("S")) {
                    currency = completion.currency;
                    record.set(ACCCUR, currency);
                }
                record.write();
                if (opening && record.trimmed(ACCSER) == QLatin1String("0")
                    && record.trimmed(ACCTYP) == QLatin1String("T") && period != 0)
                    openings.push_back({ currency, record.trimmed(ACCCOD), period });
            }
            change.commit();
        }
        if (!openings.empty()) {
            using namespace store::VoucherField;
            auto vouchers = DbfFile::open(store::projectFile(folder, store::ProjectFile::Vouchers), engine::OpenMode::Exclusive);
            DbfFile::Change change(*vouchers);
            engine::RecordAppender out(*vouchers);
            int highest = 0; // a new project numbers its vouchers from 1
            const QString automatic = QStringLiteral("Auto ...");
            const QString none = QStringLiteral("000000");
            for (const Opening& o : openings) {
                highest = (highest + 1) % 100000;
                engine::NewRecord record = out.add();
                record.set(VOUNUM, QStringLiteral("%1").arg(highest, 5, 10, QLatin1Char('0')))
                    .set(VOUDAT, completion.startDate)
                    .set(VOUVAL, completion.startDate)
                    .set(VOUCUR, o.currency)
                    .set(VOUAMT, std::fabs(o.amount))
                    .set(VOUWHO, automatic)
                    .set(VOUDES, automatic)
                    .set(VOUA0D, o.amount > 0 ? income : o.transfer)
                    .set(VOUA0C, o.amount > 0 ? o.transfer : income);
                for (int f = VOUA1D; f <= VOUA4C; ++f)
                    record.set(f, none);
            }
            out.flush();
            change.commit();
        }
        {
            using namespace store::CurrencyField;
            const QString path = store::projectFile(folder, store::ProjectFile::Currencies);
            std::vector<std::pair<QString, int>> keepCurrencies { { completion.currency, completion.decimals } };
            for (const auto& entry : currencyList(path))
                if (entry.first != completion.currency)
                    keepCurrencies.push_back(entry);
            auto currencies = DbfFile::open(path, engine::OpenMode::Exclusive);
            currencies->empty();
            {
                engine::RecordAppender out(*currencies);
                for (const auto& [code, decimals] : keepCurrencies)
                    out.add().set(CURNAM, code).set(CURDEC, decimals).set(CURDAT, completion.startDate).set(CURRAT, 1.0);
                out.flush();
            }
            currencies->sync();
        }
        header.title = completion.title.trimmed();
        header.projectCode = completion.code;
        header.monthsPerPeriod = completion.months;
        header.currency = completion.currency;
        for (QString& user : header.users)
            user.clear();
        header.setupState = 2;
        header.closed = true;
        header.budgetRateDate = store::dayNumber(completion.startDate.addDays(1024));
        // a working date before the start (the templates' day 0) would put
        // the project in a period before its first
        if (header.workingDate < store::dayNumber(completion.startDate))
            header.workingDate = store::dayNumber(completion.startDate);
        writeHeaderOrThrow(folder, header);
    } catch (...) {
        restoreSaved(op.record().path, folder);
        dropSaved(op.record().path);
        op.commit();
        throw;
    }
    op.step(QStringLiteral("header"));
    dropSaved(op.record().path);
    op.commit();
    return header;
}

QString recoverCompletion(const store::PendingRecord& record, const QDate& today)
{
    const QString folder = folderOfRecord(record);
    removeHeaderLeftovers(folder);
    if (store::readHeader(folder, today).setupState == 3) {
        if (record.steps.contains(QStringLiteral("saved")))
            restoreSaved(record.path, folder);
        dropSaved(record.path);
        return kyo::tr(N_("The completion of the new project was interrupted and undone; it starts again."));
    }
    dropSaved(record.path);
    return kyo::tr(N_("The completion of the new project was finished."));
}

void registerNewProjectRecovery(store::PendingRecovery& recovery, const QDate& today)
{
    recovery.add(QString::fromLatin1(kMakingKind), recoverMaking);
    recovery.add(QString::fromLatin1(kCompletionKind),
        [today](const store::PendingRecord& record) { return recoverCompletion(record, today); });
}

} // namespace kyo::newproject
