// A small writer for the kill and fault tests of table changes: runs one
// statement on a folder with an I/O fault hook that can end the process at
// any write system call, cut a write short, or fail calls as a full or
// failing disk does.
//
//   kyo_change_writer FOLDER OPERATION [FAULT]
//   kyo_change_writer FOLDER dump TABLE
//
// OPERATION: copy, insert, update, updatesqlite, updatewhere, delete, appendall,
// failrow, failrownative.
// FAULT: count (prints the number of write system calls, then the flushes
// among them), kill:N, tear:N,
// nospace:N (every write from the Nth on fails with ENOSPC), syncfail:N (the
// Nth flush fails with EIO). Exit 0: the statement ran; 1: it failed (the
// message on stderr); killed: the fault ended it.
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"

#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kyo::engine;
using kyo::engine::AtomicFile::IoCall;

namespace {

enum class Fault { None, Count, Kill, Tear, NoSpace, SyncFail };
Fault fault = Fault::None;
long long at = 0;
long long calls = 0;
std::string syncCalls;

int hook(IoCall call, size_t& size)
{
    ++calls;
    if (fault == Fault::Count && call == IoCall::Sync)
        syncCalls += ' ' + std::to_string(calls);
    switch (fault) {
    case Fault::Kill:
        if (calls == at)
            raise(SIGKILL);
        return 0;
    case Fault::Tear:
        if (calls == at && call == IoCall::Write && size > 1)
            size /= 2; // the rest is the next call, which ends the process
        else if (calls == at || calls == at + 1)
            raise(SIGKILL);
        return 0;
    case Fault::NoSpace:
        return call == IoCall::Write && calls >= at ? ENOSPC : 0;
    case Fault::SyncFail:
        return call == IoCall::Sync && calls == at ? EIO : 0;
    default:
        return 0;
    }
}

const char* statementOf(const QByteArray& op)
{
    if (op == "copy")
        return "INSERT INTO c SELECT * FROM t";
    if (op == "insert")
        return "INSERT INTO c (CODE, AMT, NOTE) SELECT CODE, AMT * 2, 'copied' FROM t";
    // the engine runs these two itself; updatesqlite is the first through SQLite
    if (op == "update" || op == "updatesqlite")
        return "UPDATE t SET AMT = AMT + 1, NOTE = 'changed'";
    if (op == "updatewhere")
        return "UPDATE t SET AMT = AMT * 2, NOTE = CODE WHERE AMT >= 50";
    // from the eleventh row on the amounts do not fit
    if (op == "failrownative")
        return "UPDATE t SET AMT = AMT * 1000000";
    if (op == "delete")
        return "DELETE FROM t WHERE AMT >= 50";
    // AMT is N(10,2): the last rows' doubled amounts do not fit
    if (op == "failrow")
        return "UPDATE t SET AMT = CASE WHEN CODE >= 'C00900' THEN 99999999 * 100 ELSE AMT * 2 END";
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray op = argv[2];
    if (op == "dump") {
        // the table's records as one hex line, after the open played back
        auto file = DbfFile::open(folder + QString::fromLocal8Bit(argv[3]));
        const std::uint32_t n = file->recordCount();
        QByteArray bytes(static_cast<qsizetype>(n) * file->recordLength(), '\0');
        file->readRecords(0, n, bytes.data());
        std::printf("%u %s\n", n, bytes.toHex().constData());
        return 0;
    }
    if (argc > 3) {
        const QByteArray request = argv[3];
        const int colon = static_cast<int>(request.indexOf(':'));
        const QByteArray kind = colon < 0 ? request : request.left(colon);
        at = colon < 0 ? 0 : request.mid(colon + 1).toLongLong();
        fault = kind == "count" ? Fault::Count
            : kind == "kill"    ? Fault::Kill
            : kind == "tear"    ? Fault::Tear
            : kind == "nospace" ? Fault::NoSpace
            : kind == "syncfail" ? Fault::SyncFail
                                : Fault::None;
    }
    // small pieces, so a small table makes many write points
    DbfFile::setChangeBufferBytes(700);
    AtomicFile::setFaultHook(hook);
    try {
        if (op == "appendall") {
            Table source;
            source.setFolder(folder);
            source.setFileName(QStringLiteral("t"));
            source.open();
            Table target;
            target.setFolder(folder);
            target.setFileName(QStringLiteral("c"));
            target.open();
            target.appendAll(source);
        } else {
            const char* statement = statementOf(op);
            if (!statement)
                return 2;
            Query query;
            query.setFolder(folder);
            query.setSql(QString::fromLatin1(statement));
            query.setNativeUpdate(op != "updatesqlite");
            query.exec();
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (fault == Fault::Count)
        std::printf("%lld%s\n", calls, syncCalls.c_str());
    return 0;
}
