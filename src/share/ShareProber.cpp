#include "share/ShareAdvice.h"
#include "share/ShareCheck.h"
#include "share/ShareFiles.h"

#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/FolderPath.h"
#include "engine/RecordScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kyo::share {

using engine::DbfFile;
using engine::EngineError;
using engine::FileLock::Kind;
using engine::OpenMode;
using files::Step;

QString Guarantee::title() const
{
    return guaranteeTitle(id);
}

QString ShareReport::advice(const Guarantee& g) const
{
    return g.held ? QString() : adviceFor(g.id, files::MountInfo{fileSystem, mountOptions, QString()});
}

bool ShareReport::allHeld() const
{
    if (!error.isEmpty() || guarantees.empty())
        return false;
    for (const Guarantee& g : guarantees)
        if (!g.held)
            return false;
    return true;
}

const Guarantee* ShareReport::find(const QString& id) const
{
    for (const Guarantee& g : guarantees)
        if (g.id == id)
            return &g;
    return nullptr;
}

namespace {

constexpr int kPollMs = 5;
constexpr qint64 kClockToleranceMs = 3000;  // FAT and some servers keep file times to 2 seconds
constexpr int kRenameReadMs = 1500;
constexpr int kRenameReadsAtLeast = 50;

// A file opened for its byte-range locks alone.
class RawFile {
public:
    explicit RawFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC))
    {
        if (fd_ < 0)
            throw EngineError(QStringLiteral("cannot open"), path);
    }
    ~RawFile() { ::close(fd_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // true when granted; a granted lock is given back at once
    bool grants(long long offset, Kind kind) const
    {
        if (!engine::FileLock::tryLock(fd_, offset, kind))
            return false;
        engine::FileLock::unlock(fd_, offset);
        return true;
    }

private:
    int fd_;
};

class Prober {
public:
    Prober(const ProberOptions& options, const Say& say)
        : o_(options), say_(say), folder_(engine::FolderPath::withSlash(QFileInfo(options.folder).absoluteFilePath()))
    {
        report_.folder = folder_;
        mount_ = files::mountOf(folder_);
        report_.fileSystem = mount_.type;
        report_.mountOptions = mount_.options;
    }
    ~Prober() { stopHolder(); }

    ShareReport run();

private:
    QString file(const QString& name) const { return folder_ + name; }
    bool cancelled() const { return o_.cancel && o_.cancel->load(); }
    bool findHolder();
    bool startHolder();
    void stopHolder();
    // The holder this check started has ended (its output then is the error).
    bool holderEnded();
    bool tokenLive(const files::KeyValues& seen);
    bool awaitStep(Step step);
    void answer(Step step);
    void add(const QString& id, bool held, const Text& detail, bool betweenMachines = true);
    // probe gives an empty text when the lock was refused as it must be,
    // else what was seen instead.
    bool lockRefused(const QString& id, const std::function<Text()>& probe);

    void checkHolderNames();
    std::vector<Text> checkOwnNames();
    void checkWrites();
    void checkRename();
    void checkClock();
    void checkDeadCopy();
    // Polls until ready() holds or boundMs passes; the time taken, or -1.
    qint64 within(int boundMs, const std::function<bool()>& ready);

    const ProberOptions& o_;
    const Say& say_;
    QString folder_;
    files::MountInfo mount_;
    ShareReport report_;
    files::KeyValues token_;
    QString session_;
    std::unique_ptr<QProcess> holder_;
    std::unique_ptr<DbfFile> reader_;  // opened before the holder writes, as a copy at work has it
    QByteArray cachedData_;
};

void Prober::add(const QString& id, bool held, const Text& detail, bool betweenMachines)
{
    Guarantee g;
    g.id = id;
    g.held = held;
    g.detail = detail;
    g.needsSecondMachine = betweenMachines && report_.sameMachine;
    report_.guarantees.push_back(g);
    say_((held ? Text(N_("held")) : Text(N_("not held"))) + QStringLiteral(": ") + g.title());
}

qint64 Prober::within(int boundMs, const std::function<bool()>& ready)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (ready())
            return timer.elapsed();
        if (timer.elapsed() > boundMs || cancelled())
            return -1;
        QThread::msleep(kPollMs);
    }
}

bool Prober::tokenLive(const files::KeyValues& seen)
{
    // a holder at work beats its token several times a second
    return within(o_.staleAfterMs, [&] {
        files::KeyValues now;
        return files::readKeyValues(file(files::kToken), &now) && now != seen;
    }) >= 0;
}

bool Prober::startHolder()
{
    holder_ = std::make_unique<QProcess>();
    holder_->setProgram(o_.holderProgram);
    holder_->setArguments(o_.holderArguments
                          + QStringList{QStringLiteral("--check-share"), folder_, QStringLiteral("--hold")});
    holder_->setProcessChannelMode(QProcess::MergedChannels);
    holder_->start();
    if (!holder_->waitForStarted(10000)) {
        report_.error = Text(N_("The holder could not be started: ")) + holder_->errorString();
        return false;
    }
    return true;
}

bool Prober::holderEnded()
{
    if (!holder_ || (holder_->state() != QProcess::NotRunning && !holder_->waitForFinished(0)))
        return false;
    if (report_.error.isEmpty())
        report_.error = Text(N_("The holder started by this check has ended: "))
            + QString::fromLocal8Bit(holder_->readAll()).trimmed();
    return true;
}

void Prober::stopHolder()
{
    if (!holder_)
        return;
    // a check cancelled or cut short ends its holder, which clears up on the signal
    if ((cancelled() || !report_.error.isEmpty()) && holder_->state() != QProcess::NotRunning)
        holder_->terminate();
    if (holder_->state() != QProcess::NotRunning && !holder_->waitForFinished(5000)) {
        holder_->kill();
        holder_->waitForFinished(5000);
    }
    holder_.reset();
}

bool Prober::findHolder()
{
    files::KeyValues seen;
    if (files::readKeyValues(file(files::kToken), &seen)) {
        if (tokenLive(seen)) {
            files::readKeyValues(file(files::kToken), &token_);
        } else {
            say_(Text(N_("The token of a check that ended without clearing up was removed.")));
            files::removeCheckFiles(folder_);
        }
    }
    if (token_.isEmpty()) {
        if (o_.holderProgram.isEmpty()) {
            report_.error = Text(N_("No holder is at work on this folder."));
            return false;
        }
        say_(Text(N_("No holder is at work on this folder: this machine runs both roles, in two processes.")));
        if (!startHolder())
            return false;
        report_.ranAlone = true;
        const qint64 found = within(o_.stepTimeoutMs, [&] {
            // the token of the holder this check started, not of one that began meanwhile
            return holderEnded()
                || (files::readKeyValues(file(files::kToken), &token_)
                    && token_.value(QStringLiteral("pid")) == QString::number(holder_->processId())
                    && !token_.value(QStringLiteral("session")).isEmpty());
        });
        if (!report_.error.isEmpty())
            return false;
        if (found < 0) {
            report_.error = Text(N_("The holder started by this check did not begin."));
            return false;
        }
    }
    session_ = token_.value(QStringLiteral("session"));
    report_.holderHost = token_.value(QStringLiteral("host"));
    report_.sameMachine = report_.holderHost == QSysInfo::machineHostName();
    if (!report_.ranAlone)
        say_(Text(N_("The holder is at work on %1.")).arg(report_.holderHost));
    return !session_.isEmpty();
}

bool Prober::awaitStep(Step step)
{
    const QString name = files::stepName(step);
    bool ended = false;
    const qint64 found = within(o_.stepTimeoutMs, [&] {
        if (holderEnded()) {
            ended = true;
            return true;
        }
        files::KeyValues now;
        if (!files::readKeyValues(file(files::kToken), &now) || now.value(QStringLiteral("session")) != session_)
            return false;
        if (now.value(QStringLiteral("step")) != name)
            return false;
        token_ = now;
        return true;
    });
    if (found >= 0 && !ended)
        return true;
    if (report_.error.isEmpty())
        report_.error = cancelled() ? Text(N_("The check was cancelled."))
                                    : Text(N_("The holder stopped answering before the step: ")) + name;
    return false;
}

void Prober::answer(Step step)
{
    files::writeKeyValues(file(files::kAnswer), {{QStringLiteral("session"), session_},
                                                 {QStringLiteral("step"), files::stepName(step)},
                                                 {QStringLiteral("host"), QSysInfo::machineHostName()}});
}

bool Prober::lockRefused(const QString& id, const std::function<Text()>& probe)
{
    Text seen;
    try {
        seen = probe();
    } catch (const EngineError& e) {
        seen = Text::verbatim(e.message());
    }
    add(id, seen.isEmpty(), seen.isEmpty() ? Text(N_("refused to this side while the holder has it")) : seen);
    return seen.isEmpty();
}

// An open that must be refused: empty when it was.
Text refusedOpen(const QString& table, OpenMode mode)
{
    try {
        auto granted = DbfFile::open(table, mode);
        return mode == OpenMode::Exclusive ? Text(N_("an exclusive open was granted to this side as well"))
                                           : Text(N_("a shared open was granted to this side as well"));
    } catch (const EngineError& e) {
        if (e.kind() == EngineError::Kind::Locked)
            return {};
        return Text::verbatim(e.message());
    }
}

void Prober::checkHolderNames()
{
    const QStringList listed = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    const QStringList written = token_.value(QStringLiteral("names")).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::vector<Text> missing;
    for (const QString& name : files::nameProbes()) {
        if (!written.contains(name))
            missing.push_back(Text(N_("the holder could not write %1")).arg(name));
        else if (!listed.contains(files::kHolderNames + name))
            missing.push_back(Text(N_("%1 of the holder is not listed as written")).arg(name));
    }
    const std::vector<Text> own = checkOwnNames();
    missing.insert(missing.end(), own.begin(), own.end());
    add(QStringLiteral("names"), missing.empty(),
        missing.empty() ? Text(N_("%1 names, each listed as it was written on both sides")).arg(files::nameProbes().size())
                          : Text::join(missing, QStringLiteral("; ")),
        false);
}

std::vector<Text> Prober::checkOwnNames()
{
    std::vector<Text> problems;
    for (const QString& name : files::nameProbes()) {
        const QString path = file(files::kProberNames + name);
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly) || probe.write(name.toUtf8()) < 0 || !probe.flush()) {
            problems.push_back(Text(N_("%1 cannot be written here")).arg(name));
            continue;
        }
        probe.close();
        if (!QDir(folder_).entryList(QDir::Files | QDir::Hidden).contains(files::kProberNames + name))
            problems.push_back(Text(N_("%1 is listed in another spelling")).arg(name));
    }
    // a table written in another case is still the same table to KYO
    const QString other = engine::FolderPath::resolve(folder_, files::kProberNames + QStringLiteral("KYOPRE.DBF"));
    if (!QFileInfo::exists(other))
        problems.push_back(Text(N_("a name in another letter case is not found")));
    files::removeCheckFiles(folder_, files::kProberNames);
    return problems;
}

void Prober::checkWrites()
{
    const std::uint32_t count = token_.value(QStringLiteral("count")).toUInt();
    const QString first = token_.value(QStringLiteral("first"));
    const QString last = token_.value(QStringLiteral("last"));
    const QString dataHash = token_.value(QStringLiteral("data"));
    Text seen;
    // What this side reads now of what the holder wrote and flushed.
    const auto whole = [&] {
        try {
            engine::StoredRecord record(*reader_);
            const std::uint32_t now = reader_->recordCount();
            if (now != count) {
                seen = Text(N_("%1 records seen of %2")).arg(now).arg(count);
                return false;
            }
            if (record.read(0).text(0) != first) {
                seen = Text(N_("the edited record is seen as it was before"));
                return false;
            }
            if (record.read(count - 1).text(0) != last) {
                seen = Text(N_("the appended record is seen blank or torn"));
                return false;
            }
            QFile data(file(files::kData));
            if (!data.open(QIODevice::ReadOnly) || files::hashOf(data.readAll()) != dataHash) {
                seen = Text(N_("a file written in place is seen as it was before or torn"));
                return false;
            }
            return true;
        } catch (const EngineError& e) {
            seen = Text::verbatim(e.message());
            return false;
        }
    };
    // A copy of KYO reads a record it edits, and the count it appends after,
    // under a lock: what a lock protects must be fresh at once, never served
    // from this side's cache.
    bool fresh = false;
    Text underLock;
    try {
        if (reader_->tryLockRecord(0)) {
            fresh = whole();
            reader_->unlockRecord(0);
            underLock = seen;
        } else {
            underLock = Text(N_("the record's edit lock was refused"));
        }
    } catch (const EngineError& e) {
        underLock = Text::verbatim(e.message());
    }
    // Without a lock (a list being browsed) it may take a moment.
    const qint64 took = within(o_.visibilityBoundMs, whole);
    Text detail = fresh ? Text(N_("read whole under a lock at once"))
                        : Text(N_("stale under a lock: ")) + underLock;
    detail += Text::verbatim(QStringLiteral("; "))
        + (took >= 0 ? Text(N_("seen whole after %1 ms")).arg(took)
                     : Text(N_("not seen within %1 ms: ")).arg(o_.visibilityBoundMs) + seen);
    add(QStringLiteral("writes"), fresh && took >= 0, detail);
    reader_.reset();
}

void Prober::checkRename()
{
    int reads = 0;
    int torn = 0;
    int missing = 0;
    QElapsedTimer timer;
    timer.start();
    while ((timer.elapsed() < kRenameReadMs || reads < kRenameReadsAtLeast) && !cancelled()) {
        QFile replaced(file(files::kRename));
        ++reads;
        if (!replaced.open(QIODevice::ReadOnly))
            ++missing;
        else if (!files::renameContentWhole(replaced.readAll()))
            ++torn;
    }
    // and a replacement made on this side
    Text own;
    try {
        const QString target = file(files::kProberNames + QStringLiteral("rename.tmp"));
        engine::AtomicFile::writeBytes(target, files::renameContent(1));
        engine::AtomicFile::writeBytes(target, files::renameContent(2));
        QFile back(target);
        if (!back.open(QIODevice::ReadOnly) || back.readAll() != files::renameContent(2))
            own = Text(N_("a file replaced on this side is not read as the new one"));
        back.close();
        QFile::remove(target);
    } catch (const EngineError& e) {
        own = Text::verbatim(e.message());
    }
    const bool held = torn == 0 && missing == 0 && own.isEmpty();
    Text detail = Text(N_("%1 reads while the holder replaced the file: %2 torn, %3 missing")).arg(reads).arg(torn).arg(missing);
    if (!own.isEmpty())
        detail += Text::verbatim(QStringLiteral("; ")) + own;
    add(QStringLiteral("rename"), held, detail);
}

void Prober::checkClock()
{
    const QString probe = file(files::kClockProbe);
    Text detail;
    bool held = false;
    try {
        const qint64 before = o_.clock();
        engine::AtomicFile::writeBytes(probe, QByteArray("clock\n"));
        const qint64 after = o_.clock();
        const qint64 mine = QFileInfo(probe).lastModified().toMSecsSinceEpoch() - (before + after) / 2;
        QFile::remove(probe);
        bool known = false;
        const qint64 holders = token_.value(QStringLiteral("clock-offset")).toLongLong(&known);
        // tenths of a second, never "-0.0"
        const auto seconds = [](qint64 ms) {
            const qint64 tenths = (ms >= 0 ? ms + 50 : ms - 50) / 100;
            return platform::formatNumber(static_cast<double>(tenths) / 10.0, QStringLiteral("0.0"));
        };
        detail = Text(N_("the share's clock is %1 s off this machine's")).arg(seconds(mine));
        if (known)
            detail += Text(N_(", %1 s off the holder's")).arg(seconds(holders));
        held = std::llabs(mine) <= kClockToleranceMs && (!known || std::llabs(holders) <= kClockToleranceMs);
    } catch (const EngineError& e) {
        detail = Text::verbatim(e.message());
    }
    // the share's clock against this machine's is known from one machine
    add(QStringLiteral("clock"), held, detail, false);
}

void Prober::checkDeadCopy()
{
    Text detail;
    bool held = false;
    try {
        RawFile op(file(files::kDeadCopy));
        const bool seen = !op.grants(engine::FileLock::kOpenLockOffset, Kind::Exclusive);
        answer(Step::DeadCopyAlive);
        if (!awaitStep(Step::DeadCopyGone))
            return;
        if (!seen) {
            detail = Text(N_("the lock of the live copy was not seen, so its release cannot be seen either"));
        } else {
            const qint64 took = within(o_.releaseBoundMs, [&] {
                return op.grants(engine::FileLock::kOpenLockOffset, Kind::Exclusive);
            });
            held = took >= 0;
            detail = held ? Text(N_("released %1 ms after the copy was killed")).arg(took)
                          : Text(N_("still held %1 ms after the copy was killed")).arg(o_.releaseBoundMs);
        }
    } catch (const EngineError& e) {
        detail = Text::verbatim(e.message());
        answer(Step::DeadCopyAlive);
        if (!awaitStep(Step::DeadCopyGone))
            return;
    }
    add(QStringLiteral("dead-copy"), held, detail);
}

ShareReport Prober::run()
{
    if (!QFileInfo(folder_).isDir()) {
        report_.error = Text(N_("The folder does not exist: ")) + folder_;
        return report_;
    }
    say_(Text(N_("Checking the share of %1 (%2).")).arg(folder_).arg(mount_.type.isEmpty() ? kyo::tr("unknown file system") : mount_.type));
    if (!findHolder())
        return report_;
    const QString table = file(files::kTable);
    try {
        if (!awaitStep(Step::SharedOpen))
            return report_;
        checkHolderNames();
        lockRefused(QStringLiteral("shared-open"), [&]() -> Text {
            const Text exclusive = refusedOpen(table, OpenMode::Exclusive);
            if (!exclusive.isEmpty())
                return exclusive;
            try {
                auto shared = DbfFile::open(table, OpenMode::Shared);
            } catch (const EngineError& e) {
                return Text(N_("a shared open was refused as well: ")) + e.message();
            }
            return Text();
        });
        answer(Step::SharedOpen);

        if (!awaitStep(Step::ExclusiveOpen))
            return report_;
        lockRefused(QStringLiteral("exclusive-open"), [&]() -> Text { return refusedOpen(table, OpenMode::Shared); });
        answer(Step::ExclusiveOpen);

        if (!awaitStep(Step::AppendLock))
            return report_;
        lockRefused(QStringLiteral("append-lock"), [&]() -> Text {
            RawFile raw(table);
            if (raw.grants(engine::FileLock::kHeaderLockOffset, Kind::Exclusive))
                return Text(N_("the header lock was granted to this side as well"));
            if (raw.grants(engine::FileLock::kHeaderLockOffset, Kind::Shared))
                return Text(N_("a backup's read lock was granted to this side during the append"));
            return Text();
        });
        answer(Step::AppendLock);

        if (!awaitStep(Step::ReadLock))
            return report_;
        lockRefused(QStringLiteral("read-lock"), [&]() -> Text {
            RawFile raw(table);
            if (raw.grants(engine::FileLock::kHeaderLockOffset, Kind::Exclusive))
                return Text(N_("the header lock of an append was granted to this side during the backup"));
            if (!raw.grants(engine::FileLock::kHeaderLockOffset, Kind::Shared))
                return Text(N_("a second read lock was refused"));
            return Text();
        });
        answer(Step::ReadLock);

        if (!awaitStep(Step::RecordLock))
            return report_;
        // the table as a copy at work has it open: read, so its pages are in this side's cache
        reader_ = DbfFile::open(table, OpenMode::Shared);
        {
            engine::RecordScan everything(*reader_);
            while (everything.next()) {
            }
            QFile data(file(files::kData));
            if (data.open(QIODevice::ReadOnly))
                cachedData_ = data.readAll();
        }
        lockRefused(QStringLiteral("record-lock"), [&]() -> Text {
            if (reader_->tryLockRecord(1)) {
                reader_->unlockRecord(1);
                return Text(N_("the record's edit lock was granted to this side as well"));
            }
            if (!reader_->tryLockRecord(2))
                return Text(N_("the edit lock of another record was refused too"));
            reader_->unlockRecord(2);
            return Text();
        });
        answer(Step::RecordLock);

        if (!awaitStep(Step::Writes))
            return report_;
        checkWrites();
        answer(Step::Writes);

        if (!awaitStep(Step::Rename))
            return report_;
        checkRename();
        answer(Step::Rename);

        checkClock();

        if (!awaitStep(Step::DeadCopyAlive))
            return report_;
        checkDeadCopy();
        if (!report_.error.isEmpty())
            return report_;
        answer(Step::DeadCopyGone);

        if (awaitStep(Step::Done))
            answer(Step::Done);
    } catch (const EngineError& e) {
        report_.error = Text(N_("The check could not go on: ")) + e.message();
    }
    reader_.reset();
    stopHolder();
    return report_;
}

} // namespace

ShareReport runProber(const ProberOptions& options, const Say& say)
{
    Prober prober(options, say);
    return prober.run();
}

QStringList reportLines(const ShareReport& report)
{
    QStringList lines;
    lines << kyo::tr("Share: %1").arg(report.folder);
    lines << kyo::tr("File system: %1 (%2)").arg(report.fileSystem, report.mountOptions);
    if (!report.holderHost.isEmpty())
        lines << (report.ranAlone ? kyo::tr("Holder: a second process on this machine")
                                  : kyo::tr("Holder: %1").arg(report.holderHost));
    lines << QString();
    bool oneMachineOnly = false;
    for (const Guarantee& g : report.guarantees) {
        QString mark = g.held ? kyo::tr("held") : kyo::tr("not held");
        if (g.held && g.needsSecondMachine) {
            mark += QLatin1Char('*');
            oneMachineOnly = true;
        }
        lines << QStringLiteral("%1  %2").arg(mark, -10).arg(g.title());
        lines << QStringLiteral("            ") + g.detail.toString();
        if (const QString advice = report.advice(g); !advice.isEmpty())
            lines << QStringLiteral("            ") + kyo::tr("Advice: ") + advice;
    }
    lines << QString();
    if (!report.error.isEmpty())
        lines << report.error.toString();
    int notHeld = 0;
    for (const Guarantee& g : report.guarantees)
        notHeld += g.held ? 0 : 1;
    if (report.allHeld())
        lines << kyo::tr("Every guarantee holds.");
    else if (notHeld > 0)
        lines << kyo::tr("%1 of %2 guarantees do not hold: the project must not be used from several machines on this share.")
                     .arg(notHeld)
                     .arg(static_cast<int>(report.guarantees.size()));
    if (oneMachineOnly)
        lines << kyo::tr("* Seen between two processes of this machine only. Locks, flushed writes, rename and a "
                         "dead copy's locks between machines need a second machine: run "
                         "kyo --check-share FOLDER --hold on one machine and kyo --check-share FOLDER on another.");
    return lines;
}

} // namespace kyo::share
