#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kyo::store {

// What an intent file says of an operation: enough to finish or undo it.
struct PendingRecord {
    QString path;                 // the intent file
    QString kind;                 // "cancel", "period-close", "restore", "import", ...
    QMap<QString, QString> facts; // what the operation needs to finish or undo itself
    QStringList steps;            // the steps done so far, in order
    QString started;              // ISO date and time the operation began
};

// The project's operations lock (.kyo-operations in the project folder): an
// operation over several files holds one byte of it exclusively while it
// runs, and a backup holds them all shared while it reads, so a backup waits
// for the operations under way and the next ones wait for the backup; a
// backup is one state of the whole project, never half of an operation.
class OperationSlot {
public:
    // Waits at most waitMs for a backup to end; throws engine::EngineError
    // when it does not.
    OperationSlot(const QString& projectFolder, int waitMs);
    ~OperationSlot();
    OperationSlot(const OperationSlot&) = delete;
    OperationSlot& operator=(const OperationSlot&) = delete;

    // How long an operation waits for a backup (tests make it short).
    static void setWaitMs(int ms);
    static int waitMs();

private:
    int fd_ = -1;
};

// What a backup holds while it reads: no operation over several files runs.
class OperationsPause {
public:
    OperationsPause() = default;
    ~OperationsPause();
    OperationsPause(const OperationsPause&) = delete;
    OperationsPause& operator=(const OperationsPause&) = delete;
    // False when the operations under way did not end within waitMs.
    bool acquire(const QString& projectFolder, int waitMs);

private:
    int fd_ = -1;
};

inline constexpr const char* kOperationsLockFile = ".kyo-operations";

// For a folder that holds no project after all (a project made or restored
// there failed): its operations lock goes, so the folder is as it was.
void removeOperationsLock(const QString& folder);

// An operation over several tables or files of one project that must end
// whole (a cancellation, a period move, an import, a restore).
//
// Before its first change it durably writes an intent file
// KyoOp-<kind>-<host>-<pid>-<n>.ini into the project folder and holds a lock
// on it while the object lives. A copy of KYO whose process died leaves the
// file behind unlocked, which is how the next opening of the project knows
// the operation is orphaned and hands it to its kind's recovery handler.
// Steps and facts are appended and flushed, so after a kill the file holds
// every step that was recorded, and never half of a line.
class PendingOperation {
public:
    PendingOperation(const QString& projectFolder, const QString& kind,
                     const QMap<QString, QString>& facts = {});
    // Releases the lock. Without commit() the file stays for recovery.
    ~PendingOperation();
    PendingOperation(const PendingOperation&) = delete;
    PendingOperation& operator=(const PendingOperation&) = delete;

    // Durably records a finished step before it returns.
    void step(const QString& name);
    // Durably records (or replaces) a fact.
    void setFact(const QString& key, const QString& value);
    // The operation is whole: the intent file goes.
    void commit();

    bool hasStep(const QString& name) const { return record_.steps.contains(name); }
    const PendingRecord& record() const { return record_; }

private:
    void append(const QByteArray& line);

    OperationSlot slot_;
    PendingRecord record_;
    int fd_ = -1;
    bool committed_ = false;
};

// Finishes or undoes an orphaned operation from its record and returns the
// message the user is shown ("The cancellation of voucher 00007 was
// completed."). Throws engine::EngineError when it cannot; the intent file
// then stays and the opening says so.
using RecoveryHandler = std::function<QString(const PendingRecord&)>;

class PendingRecovery {
public:
    void add(const QString& kind, RecoveryHandler handler);
    bool handles(const QString& kind) const;

    // Hands every orphaned intent file of the folder (oldest first) to its
    // kind's handler, removes it when the handler returns, and gives back
    // the messages to show. A live operation of another copy is left alone.
    QStringList recover(const QString& projectFolder) const;

private:
    QMap<QString, RecoveryHandler> handlers_;
};

// Reads an intent file; false when it is not one.
bool readPendingRecord(const QString& path, PendingRecord* record);

// The intent files of a folder, live or orphaned.
QStringList pendingOperationFiles(const QString& projectFolder);

// Whether the copy that wrote the intent file is still at work on it (it
// holds its lock); false for one a dead copy left.
bool pendingOperationLive(const QString& path);

// The names of the files that unfinished operations of the folder still need
// (the intent files themselves and every name their fact "keep" lists,
// separated by ';'): closing must not delete them.
QStringList filesNeededByPendingOperations(const QString& projectFolder);

} // namespace kyo::store
