// share_bench: how many appends a second two to eight copies of KYO sustain
// on one table of one folder, each writer a process of its own, beside the
// same writers appending records of the same size to one file with O_APPEND
// and no lock at all (what the file system gives without KYO's locking).
//
//   share_bench [--folder DIR] [--appends N] [--synced N] [--writers LIST]
//
// DIR may be a mounted share: the figures then are those of that share.
#include "engine/DbfFile.h"
#include "engine/FieldDef.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

using kyo::engine::DbfFile;
using kyo::engine::FieldDef;

namespace {

kyo::engine::FieldList voucherLike()
{
    return {FieldDef::character(QStringLiteral("VOUNUM"), 5), FieldDef::date(QStringLiteral("VOUDAT")),
            FieldDef::character(QStringLiteral("VOUCUR"), 3), FieldDef::numeric(QStringLiteral("VOUAMT"), 18, 4),
            FieldDef::character(QStringLiteral("VOUWHO"), 20), FieldDef::character(QStringLiteral("VOUDES"), 25),
            FieldDef::numeric(QStringLiteral("VOUUSR"), 6, 0)};
}

// Runs writer(i) in n processes started together; returns the seconds from
// the start to the last one's end, or -1 when one failed.
template <typename Writer>
double together(int n, Writer writer)
{
    int go[2];
    if (pipe(go) != 0)
        return -1;
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0)
                _exit(3);
            int code = 0;
            try {
                code = writer(i) ? 0 : 1;
            } catch (...) {
                code = 2;
            }
            _exit(code);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    QElapsedTimer timer;
    timer.start();
    close(go[1]);  // every writer starts at once
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok ? static_cast<double>(timer.nsecsElapsed()) / 1e9 : -1;
}

bool kyoAppends(const QString& table, int count, bool synced, int writer)
{
    auto f = DbfFile::open(table);
    std::vector<char> record(static_cast<size_t>(f->recordLength()));
    for (int k = 0; k < count; ++k) {
        f->blankRecord(record.data());
        f->setValue(record.data(), 0, QString::number(writer));
        f->setValue(record.data(), 3, static_cast<double>(k));
        f->setValue(record.data(), 5, QStringLiteral("writer %1 voucher %2").arg(writer).arg(k));
        f->append(record.data());
        if (synced)
            f->sync();
    }
    return true;
}

bool plainAppends(const QString& path, int count, bool synced, int recordLength)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> record(static_cast<size_t>(recordLength), ' ');
    bool ok = true;
    for (int k = 0; k < count && ok; ++k) {
        ok = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        if (synced)
            ok = ok && fdatasync(fd) == 0;
    }
    close(fd);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QString folder;
    int appends = 5000;
    int synced = 200;
    std::vector<int> writers = {2, 3, 4, 6, 8};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0) {
            folder = QString::fromLocal8Bit(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--appends") == 0) {
            appends = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--synced") == 0) {
            synced = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--writers") == 0) {
            writers.clear();
            for (const QString& n : QString::fromLatin1(argv[i + 1]).split(QLatin1Char(',')))
                writers.push_back(n.toInt());
        }
    }
    QTemporaryDir scratch(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/share_bench-XXXXXX")
                                           : folder + QStringLiteral("/share_bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "share_bench: cannot make a folder to write in\n");
        return 1;
    }
    const QString table = scratch.filePath(QStringLiteral("KyoVou.dbf"));
    const QString plain = scratch.filePath(QStringLiteral("plain.bin"));
    std::printf("share_bench in %s\n", qPrintable(scratch.path()));
    std::printf("%-8s %-8s %14s %14s %8s %6s\n", "writers", "flushed", "KYO appends/s", "plain writes/s", "ratio", "lost");
    bool wrong = false;
    for (const bool flushed : {false, true}) {
        const int each = flushed ? synced : appends;
        for (const int n : writers) {
            const long long expected = static_cast<long long>(n) * each;
            long long counted = expected;
            double kyo = 1e9;
            double base = 1e9;
            // the best of three runs, each on a fresh table and file
            for (int run = 0; run < 3; ++run) {
                DbfFile::create(table, voucherLike());
                const int length = DbfFile::open(table)->recordLength();
                QFile::remove(plain);
                QFile(plain).open(QIODevice::WriteOnly);
                const double k = together(n, [&](int w) { return kyoAppends(table, each, flushed, w); });
                const double b = together(n, [&](int) { return plainAppends(plain, each, flushed, length); });
                // every append of every writer must be in the table, none written over
                const long long c = DbfFile::open(table)->recordCount();
                wrong = wrong || k < 0 || b < 0 || c != expected;
                if (c != expected)
                    counted = c;
                kyo = std::min(kyo, k);
                base = std::min(base, b);
            }
            std::printf("%-8d %-8s %14.0f %14.0f %7.1fx %6lld\n", n, flushed ? "yes" : "no",
                        kyo > 0 ? static_cast<double>(expected) / kyo : 0.0,
                        base > 0 ? static_cast<double>(expected) / base : 0.0, kyo > 0 && base > 0 ? kyo / base : 0.0,
                        expected - counted);
        }
    }
    if (wrong)
        std::printf("WRONG RESULT\n");
    return wrong ? 1 : 0;
}
