#include "periods/PeriodMove.h"
#include "core/Job.h"

#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"
#include "store/PendingOperation.h"
#include "store/ProjectFiles.h"
#include "store/ProjectHeader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <exception>

namespace kyo::periods
{

namespace
{

using engine::DbfFile;
using engine::EngineError;

void (*g_probe)(const char*) = nullptr;

void probe(const char* step)
{
    if (g_probe)
        g_probe(step);
}

std::uint32_t g_archiveBlock = 0; // records appended at a time; 0: about 1 MiB

// The new accounts table waits beside the intent file, under its name, until
// it is put in place; the recovery finds it from the record alone.
QString preparedPath(const QString& intentFile)
{
    QString path = intentFile;
    if (path.endsWith(QLatin1String(".ini")))
        path.chop(4);
    return path + QStringLiteral(".dbf");
}

// The prepared table and any half-written copy of it.
void removePrepared(const QString& prepared)
{
    QFile::remove(prepared);
    const QFileInfo info(prepared);
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList({ info.fileName() + QStringLiteral(".kyo*.tmp") }, QDir::Files))
        QFile::remove(dir.filePath(name));
}

void applyHeader(const engine::Folder& folder, const QMap<QString, QString>& facts, const QDate& today)
{
    store::ProjectHeader header = store::readHeader(folder.path(), today);
    header.closed = facts.value(QStringLiteral("closed")) == QLatin1String("1");
    header.workingDate = facts.value(QStringLiteral("workingDate")).toInt();
    if (facts.value(QStringLiteral("clearSetup")) == QLatin1String("1"))
        header.setupState = 0;
    QString error;
    if (!store::writeHeader(folder.path(), header, nullptr, &error))
        throw EngineError(QStringLiteral(N_("the project header cannot be written: ")) + error,
            store::projectFile(folder, store::ProjectFile::Header));
}

QMap<QString, QString> headerFacts(const QString& accountsPath, const PeriodHeaderChange& change)
{
    QMap<QString, QString> facts;
    facts.insert(QStringLiteral("accounts"), accountsPath);
    facts.insert(QStringLiteral("closed"), change.closed ? QStringLiteral("1") : QStringLiteral("0"));
    facts.insert(QStringLiteral("workingDate"), QString::number(change.workingDate));
    facts.insert(QStringLiteral("clearSetup"), change.clearSetup ? QStringLiteral("1") : QStringLiteral("0"));
    facts.insert(QStringLiteral("period"), change.periodName);
    return facts;
}

// The prepared accounts take the place of the project's, when they are still
// waiting (a recovery may find them already in place).
void putAccountsInPlace(const QString& prepared, const QString& accounts)
{
    if (QFileInfo::exists(prepared))
        engine::AtomicFile::commit(prepared, accounts);
}

// Appends every record of from to to, in order; stops early when abandon is set.
void appendAll(DbfFile& from, DbfFile& to, const std::atomic<bool>* abandon = nullptr)
{
    const std::uint32_t count = from.recordCount();
    const size_t length = static_cast<size_t>(from.recordLength());
    const std::uint32_t block
        = g_archiveBlock > 0 ? g_archiveBlock : std::max<std::uint32_t>(1, static_cast<std::uint32_t>((1u << 20) / std::max<size_t>(1, length)));
    std::vector<char> buf(length * block);
    std::uint32_t unflushed = 0;
    for (std::uint32_t first = 0; first < count; first += block) {
        const std::uint32_t n = from.readRecords(first, std::min(block, count - first), buf.data());
        if (n == 0 || (abandon && abandon->load()))
            break;
        to.append(buf.data(), n);
        probe("block");
        // the disk starts on the archive while the rest is appended
        unflushed += n;
        if (unflushed * length >= (16u << 20)) {
            to.startWriteback();
            unflushed = 0;
        }
    }
    to.startWriteback();
}

// Undoes an opening whose vouchers were not all archived yet: the archive
// goes back to the records it held, the prepared accounts are dropped.
void undoOpening(DbfFile& archive, std::uint32_t archived, const QString& prepared)
{
    if (archive.recordCount() < archived)
        throw EngineError(QStringLiteral(N_("the archive holds fewer vouchers than before the move")), archive.path());
    archive.truncate(archived);
    archive.sync();
    removePrepared(prepared);
}

// Finishes an opening once every voucher is archived.
void finishOpening(const QString& folder, const store::PendingRecord& record, DbfFile& current, const QDate& today)
{
    putAccountsInPlace(preparedPath(record.path), record.facts.value(QStringLiteral("accounts")));
    current.emptyByReplacing();
    applyHeader(folder, record.facts, today);
}

bool sameLayout(const DbfFile& a, const DbfFile& b)
{
    return a.recordLength() == b.recordLength() && engine::sameLayout(a.fields(), b.fields());
}

} // namespace

void setPeriodStepProbe(void (*p)(const char* step), std::uint32_t blockRecords)
{
    g_probe = p;
    g_archiveBlock = blockRecords;
}

VoucherHold::VoucherHold() = default;
VoucherHold::~VoucherHold() = default;
VoucherHold::VoucherHold(VoucherHold&&) noexcept = default;
VoucherHold& VoucherHold::operator=(VoucherHold&&) noexcept = default;

VoucherHold holdVoucherTables(const QString& projectFolder)
{
    VoucherHold hold;
    hold.current = DbfFile::open(store::projectFile(projectFolder, store::ProjectFile::Vouchers), engine::OpenMode::Exclusive);
    hold.archive = DbfFile::open(store::projectFile(projectFolder, store::ProjectFile::Archive), engine::OpenMode::Exclusive);
    if (!sameLayout(*hold.current, *hold.archive))
        throw EngineError(QStringLiteral(N_("the archive's record layout differs from the current vouchers'")), hold.archive->path());
    return hold;
}

void closePeriodWhole(const QString& projectFolder, const QString& accountsPath,
    const std::vector<AccountFigures>& figures, const PeriodHeaderChange& change)
{
    store::PendingOperation op(projectFolder, QString::fromLatin1(kClosingKind), headerFacts(accountsPath, change));
    const QString prepared = preparedPath(op.record().path);
    op.setFact(QStringLiteral("keep"), QFileInfo(prepared).fileName());
    try {
        writeAccountFigures(accountsPath, figures, true, prepared);
        op.step(QStringLiteral("prepared"));
        probe("prepared");
    } catch (const EngineError&) {
        removePrepared(prepared);
        op.commit();
        throw;
    }
    // from here on the closing is finished, by this copy or the next opening
    putAccountsInPlace(prepared, accountsPath);
    op.step(QStringLiteral("balances"));
    probe("balances");
    applyHeader(projectFolder, op.record().facts, QDate::currentDate());
    op.commit();
    probe("committed");
}

struct PeriodOpening::State {
    State(const QString& folder, const QString& accounts, const PeriodHeaderChange& change, VoucherHold& tables)
        : projectFolder(folder), accountsPath(accounts), hold(tables), archived(tables.archive->recordCount()),
          op(folder, QString::fromLatin1(kOpeningKind), [&] {
              QMap<QString, QString> facts = headerFacts(accounts, change);
              facts.insert(QStringLiteral("archived"), QString::number(tables.archive->recordCount()));
              facts.insert(QStringLiteral("current"), QString::number(tables.current->recordCount()));
              return facts;
          }())
    {
        prepared = preparedPath(op.record().path);
        op.setFact(QStringLiteral("keep"), QFileInfo(prepared).fileName());
    }
    QString projectFolder;
    QString accountsPath;
    VoucherHold& hold;
    std::uint32_t archived; // the archive's records before the move
    store::PendingOperation op;
    QString prepared;
    jobs::Helper appender;
    std::atomic<bool> abandon { false };
    bool done = false;

    void wait() { appender.wait(); }
    void append() { appendAll(*hold.current, *hold.archive, &abandon); }
};

PeriodOpening::PeriodOpening(const QString& projectFolder, const QString& accountsPath, const PeriodHeaderChange& change,
    VoucherHold& hold)
    : s_(std::make_unique<State>(projectFolder, accountsPath, change, hold))
{
}

PeriodOpening::~PeriodOpening()
{
    if (s_->done)
        return;
    // not finished: the vouchers stay current, the archive goes back
    s_->abandon = true;
    s_->wait();
    try {
        undoOpening(*s_->hold.archive, s_->archived, s_->prepared);
        s_->op.commit();
    } catch (...) {
        // the intent file stays: the next opening undoes the move
    }
}

void PeriodOpening::start()
{
    if (s_->appender.started())
        return;
    State* s = s_.get();
    // without a thread to be had finish() appends on its own time
    s->appender.start([s] { s->append(); });
}

void PeriodOpening::finish(const std::vector<AccountFigures>& figures)
{
    State& s = *s_;
    DbfFile& archive = *s.hold.archive;
    start();
    try {
        if (s.appender.started())
            s.appender.finish();
        else
            s.append();
        writeAccountFigures(s.accountsPath, figures, true, s.prepared);
        s.op.step(QStringLiteral("prepared"));
        probe("prepared");
        archive.sync();
        s.op.step(QStringLiteral("archived"));
        probe("archived");
    } catch (const EngineError&) {
        // a full disk or a failing write: the archive goes back to what it was
        s.done = true;
        undoOpening(archive, s.archived, s.prepared);
        s.op.commit();
        throw;
    }
    s.done = true;
    putAccountsInPlace(s.prepared, s.accountsPath);
    s.op.step(QStringLiteral("balances"));
    probe("balances");
    s.hold.current->emptyByReplacing();
    s.op.step(QStringLiteral("emptied"));
    probe("emptied");
    applyHeader(s.projectFolder, s.op.record().facts, QDate::currentDate());
    s.op.commit();
    probe("committed");
}

void openPeriodWhole(const QString& projectFolder, const QString& accountsPath,
    const std::vector<AccountFigures>& figures, const PeriodHeaderChange& change, VoucherHold& hold)
{
    PeriodOpening opening(projectFolder, accountsPath, change, hold);
    opening.finish(figures);
}

QString recoverPeriodMove(const store::PendingRecord& record, const QDate& today)
{
    const QString folder = engine::Folder::of(record.path).path();
    const QString prepared = preparedPath(record.path);
    const QString period = record.facts.value(QStringLiteral("period"));
    const bool ready = record.steps.contains(QStringLiteral("prepared"));
    if (record.kind == QLatin1String(kClosingKind)) {
        if (!ready) {
            removePrepared(prepared);
            return kyo::tr("The closing of the period was interrupted and undone; the period is still open.");
        }
        putAccountsInPlace(prepared, record.facts.value(QStringLiteral("accounts")));
        applyHeader(folder, record.facts, today);
        return kyo::tr("The interrupted closing of the period was completed.");
    }
    VoucherHold hold = holdVoucherTables(folder);
    if (!record.steps.contains(QStringLiteral("archived"))) {
        undoOpening(*hold.archive, record.facts.value(QStringLiteral("archived")).toUInt(), prepared);
        return kyo::tr("The opening of the next period was interrupted and undone; the period is still closed.");
    }
    finishOpening(folder, record, *hold.current, today);
    return kyo::tr("The interrupted opening of the period was completed: ") + period;
}

void addPeriodRecovery(store::PendingRecovery& recovery, const QDate& today)
{
    const auto handler = [today](const store::PendingRecord& record) { return recoverPeriodMove(record, today); };
    recovery.add(QString::fromLatin1(kClosingKind), handler);
    recovery.add(QString::fromLatin1(kOpeningKind), handler);
}

} // namespace kyo::periods
