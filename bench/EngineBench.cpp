// Figures of the table engine on a voucher table of a million records, each
// beside its baseline (the same statement on a native SQLite table, or a
// plain file copy) and its goal. See README.md.
#include "Measure.h"
#include "VoucherData.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/RecordScan.h"
#include "engine/Table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kyo::engine;
using namespace kyo::bench;

struct Options {
    std::uint32_t records = 1000000;
    int runs = 3;
    QString folder;  // kept and reused when given
    QString only = QStringLiteral("abcdefg");
};

void usage()
{
    std::fprintf(stderr,
                 "usage: kyo_bench_engine [--records N] [--runs N] [--only LETTERS] [--folder DIR]\n"
                 "  --records N     vouchers in the table (1000000)\n"
                 "  --runs N        timed runs per figure after one warm-up run; the best counts (3)\n"
                 "  --only LETTERS  figures to run, of abcdefg (all)\n"
                 "  --folder DIR    keep the data there and reuse it on the next run (a temporary folder)\n");
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--records" && hasValue)
            o.records = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--runs" && hasValue)
            o.runs = std::atoi(argv[++i]);
        else if (arg == "--only" && hasValue)
            o.only = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--folder" && hasValue)
            o.folder = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath() + QLatin1Char('/');
        else
            return std::nullopt;
    }
    if (o.records == 0 || o.runs < 1)
        return std::nullopt;
    return o;
}

// ---- the native side -------------------------------------------------------

class Native {
public:
    explicit Native(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw EngineError(QStringLiteral("cannot open the native database"), path);
    }
    ~Native() { sqlite3_close(db_); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // Runs sql with the text parameters bound in order; row gets every row.
    void run(const char* sql, const std::vector<std::string>& params, const std::function<void(sqlite3_stmt*)>& row)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw EngineError(QString::fromUtf8(sqlite3_errmsg(db_)), {}, QString::fromUtf8(sql));
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i) + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            row(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            throw EngineError(QString::fromUtf8(sqlite3_errmsg(db_)), {}, QString::fromUtf8(sql));
    }

    long long count()
    {
        long long n = -1;
        run("SELECT COUNT(*) FROM t", {}, [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

// ---- the data --------------------------------------------------------------

struct Data {
    QString folder;
    QString table() const { return folder + QStringLiteral("t.dbf"); }
    QString native() const { return folder + QStringLiteral("native.sqlite"); }
    QString emptyTemplate() const { return folder + QStringLiteral("template.dbf"); }
};

std::uint32_t recordsIn(const QString& path)
{
    try {
        return DbfFile::open(path)->recordCount();
    } catch (const EngineError&) {
        return 0;
    }
}

void prepareData(const Data& data, std::uint32_t records)
{
    DbfFile::create(data.emptyTemplate(), voucherLayout(), 1252);
    if (recordsIn(data.table()) == records && QFileInfo::exists(data.native())) {
        Native native(data.native());
        if (native.count() == records) {
            std::printf("reusing the vouchers in %s\n", qPrintable(data.folder));
            return;
        }
    }
    std::printf("writing %u vouchers to %s ...\n", records, qPrintable(data.folder));
    std::fflush(stdout);
    writeVouchers(data.table(), data.native(), records);
}

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw EngineError(QStringLiteral("cannot copy to %1").arg(to), from);
}

// The baseline of a whole-table copy: read() and write() in large pieces.
void plainCopy(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        throw EngineError(QStringLiteral("cannot copy: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), from);
    std::vector<char> buf(1 << 20);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w <= 0)
                throw EngineError(QStringLiteral("cannot write the copy"), to);
            done += w;
        }
    ::close(in);
    ::close(out);
}

// The baseline of a scan: every byte of the file read with 1 MiB read()s.
void rawRead(const QString& path)
{
    const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw EngineError(QStringLiteral("cannot read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), path);
    std::vector<char> buf(1 << 20);
    unsigned sum = 0;
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        sum += static_cast<unsigned char>(buf[static_cast<size_t>(n) - 1]);
    ::close(in);
    if (sum == 1)
        std::printf(" ");
}

QByteArray recordBytes(const QString& path)
{
    auto file = DbfFile::open(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(file->headerLength());
    return f.read(static_cast<qint64>(file->recordCount()) * file->recordLength());
}

std::string iso(QDate d) { return d.toString(Qt::ISODate).toStdString(); }

// ---- the report ------------------------------------------------------------

struct Figure {
    const char* label;
    QString kyo, baseline, ratio, goal;
    bool pass = false;
    QString note;
    QString note2; // a further reference, printed below the figure
};

QString seconds(double s) { return QString::number(s, 'f', 3) + QStringLiteral(" s"); }
QString times(double r) { return QString::number(r, 'f', 2) + QStringLiteral("x"); }

void printHeader()
{
    std::printf("\n%-44s %12s %14s %8s %14s %s\n", "figure", "KYO", "baseline", "ratio", "goal", "");
}

void print(const Figure& f)
{
    std::printf("%-44s %12s %14s %8s %14s %s\n", f.label, qPrintable(f.kyo), qPrintable(f.baseline),
                qPrintable(f.ratio), qPrintable(f.goal), f.note.isEmpty() ? (f.pass ? "PASS" : "MISS") : "");
    if (!f.note2.isEmpty())
        std::printf("    %s\n", qPrintable(f.note2));
    if (!f.note.isEmpty())
        std::printf("    %s\n", qPrintable(f.note));
    std::fflush(stdout);
}

bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b)); }

// ---- the figures -----------------------------------------------------------

const QDate kYearFrom(2019, 1, 1);
const QDate kYearTo(2019, 12, 31);
const QDate kBeforeAll(2000, 1, 1);

Figure sumOverDates(const Data& data, Native& native, int runs)
{
    Figure f{"(a) SUM(VOUAMT), one year, EUR", {}, {}, {}, QStringLiteral("<= 2.00x read"), false, {}, {}};
    const QString sql = QStringLiteral(
        "SELECT SUM(VOUAMT) FROM t WHERE VOUDAT >= :d1 AND VOUDAT <= :d2 AND VOUCUR = 'EUR'");
    double kyoSum = 0, nativeSum = 0;
    const double kyo = bestOf(runs, [&] {
        Query q;
        q.setFolder(data.folder);
        q.setSql(sql);
        q.setParam(QStringLiteral("d1"), Value(kYearFrom));
        q.setParam(QStringLiteral("d2"), Value(kYearTo));
        q.open();
        kyoSum = q.field(0).asFloat();
        q.close();
    });
    const double base = bestOf(runs, [&] {
        native.run("SELECT SUM(VOUAMT) FROM t WHERE VOUDAT >= ?1 AND VOUDAT <= ?2 AND VOUCUR = 'EUR'",
                   {iso(kYearFrom), iso(kYearTo)}, [&](sqlite3_stmt* s) { nativeSum = sqlite3_column_double(s, 0); });
    });
    const double read = bestOf(runs, [&] { rawRead(data.table()); });
    f.kyo = seconds(kyo);
    f.baseline = seconds(read) + QStringLiteral(" read");
    f.ratio = times(kyo / read);
    f.pass = kyo / read <= 2.0;
    f.note2 = QStringLiteral("native SQLite %1: KYO %2 of it").arg(seconds(base), times(kyo / base));
    if (!nearlyEqual(kyoSum, nativeSum))
        f.note = QStringLiteral("WRONG RESULT: %1, native %2").arg(kyoSum, 0, 'f', 2).arg(nativeSum, 0, 'f', 2);
    return f;
}

Figure copyAll(const Data& data, std::uint32_t records, int runs)
{
    Figure f{"(b) INSERT INTO c SELECT * ... (all rows)", {}, {}, {}, QStringLiteral("<= 1.20x"), false, {}, {}};
    const QString target = data.folder + QStringLiteral("c.dbf");
    const QString copy = data.folder + QStringLiteral("copy.dbf");
    int changed = 0;
    const double kyo = bestOf(
        runs,
        [&] {
            Query q;
            q.setFolder(data.folder);
            q.setSql(QStringLiteral("INSERT INTO c SELECT * FROM t WHERE VOUDAT >= :d1"));
            q.setParam(QStringLiteral("d1"), Value(kBeforeAll));
            changed = q.exec();
        },
        [&] { copyFile(data.emptyTemplate(), target); });
    const double base = bestOf(runs, [&] { plainCopy(data.table(), copy); }, [&] { QFile::remove(copy); });
    f.kyo = seconds(kyo);
    f.baseline = seconds(base) + QStringLiteral(" copy");
    f.ratio = times(kyo / base);
    f.pass = kyo / base <= 1.2;
    if (recordsIn(target) != records || (changed != -1 && changed != static_cast<int>(records)))
        f.note = QStringLiteral("WRONG RESULT: %1 records copied, exec() said %2").arg(recordsIn(target)).arg(changed);
    else if (recordBytes(target) != recordBytes(data.table()))
        f.note = QStringLiteral("WRONG RESULT: the copied records differ from the source bytes");
    QFile::remove(copy);
    QFile::remove(target);
    return f;
}

// The record scan every reader of raw records outside the SQL layer goes
// through, beside the loop each of those readers had written by hand
// (DbfFile::readRecords in blocks of 256 KB, the deleted flag tested): every
// live record visited, its amount field's bytes looked at.
Figure scanAll(const Data& data, std::uint32_t records, int runs)
{
    Figure f{"(g) RecordScan over every record", {}, {}, {}, QStringLiteral("<= 1.10x loop"), false, {}, {}};
    std::uint32_t live = 0, signs = 0, loopLive = 0, loopSigns = 0;
    const double kyo = bestOf(runs, [&] {
        RecordScan scan = RecordScan::open(data.table());
        const int amount = scan.field(u"VOUAMT");
        live = signs = 0;
        for (const RecordView& r : scan) {
            ++live;
            signs += r.raw(amount).contains('-') ? 1 : 0;
        }
    });
    const double loop = bestOf(runs, [&] {
        auto file = DbfFile::open(data.table());
        const FieldDef& amount = file->fields()[static_cast<size_t>(file->fieldIndex(u"VOUAMT"))];
        const auto length = static_cast<size_t>(file->recordLength());
        const auto perBlock = static_cast<std::uint32_t>(256 * 1024 / length);
        std::vector<char> block(perBlock * length);
        const std::uint32_t count = file->recordCount();
        loopLive = loopSigns = 0;
        for (std::uint32_t first = 0; first < count; first += perBlock) {
            const std::uint32_t got = file->readRecords(first, std::min(perBlock, count - first), block.data());
            for (std::uint32_t i = 0; i < got; ++i) {
                const char* record = block.data() + i * length;
                if (record[0] == '*')
                    continue;
                ++loopLive;
                loopSigns += QByteArrayView(record + amount.offset, amount.length).contains('-') ? 1 : 0;
            }
        }
    });
    const double read = bestOf(runs, [&] { rawRead(data.table()); });
    f.kyo = seconds(kyo);
    f.baseline = seconds(loop) + QStringLiteral(" loop");
    f.ratio = times(kyo / loop);
    f.pass = kyo / loop <= 1.1;
    f.note2 = QStringLiteral("reading the file with 1 MiB read()s %1: the scan %2 of it").arg(seconds(read), times(kyo / read));
    if (live != records || signs != loopSigns || loopLive != records)
        f.note = QStringLiteral("WRONG RESULT: %1 records scanned of %2").arg(live).arg(records);
    return f;
}

// What making an UPDATE of every row all-or-nothing costs: the journal of
// the old records, flushed, then the records, flushed. Beside a plain copy
// of the file, which is one read and one write of every byte.
Figure updateAll(const Data& data, std::uint32_t records, int runs)
{
    Figure f{"(f) UPDATE u SET VOUUSR = VOUUSR + 1 (all rows)", {}, {}, {}, QStringLiteral("<= 2.00x"), false, {}, {}};
    const QString target = data.folder + QStringLiteral("u.dbf");
    const QString copy = data.folder + QStringLiteral("copy.dbf");
    int changed = 0;
    int changedThroughSqlite = 0;
    // the table each run changes, flushed before the clock starts: the
    // UPDATE's own flushes then write only what the UPDATE wrote
    auto freshTarget = [&] {
        copyFile(data.table(), target);
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            throw EngineError(QStringLiteral("cannot flush the copy"), target);
        ::close(fd);
    };
    auto update = [&](bool native, int& count) {
        Query q;
        q.setFolder(data.folder);
        q.setSql(QStringLiteral("UPDATE u SET VOUUSR = VOUUSR + 1"));
        q.setNativeUpdate(native);
        count = q.exec();
    };
    const double kyo = bestOf(runs, [&] { update(true, changed); }, freshTarget);
    // the same statement through SQLite's pass, as every UPDATE went before
    const double throughSqlite = bestOf(runs, [&] { update(false, changedThroughSqlite); }, freshTarget);
    const double base = bestOf(runs, [&] { plainCopy(data.table(), copy); }, [&] { QFile::remove(copy); });
    // What the UPDATE's own pass through SQLite takes before a byte is
    // changed: every record, its number and the new value, summed.
    const double pass = bestOf(runs, [&] {
        Query q;
        q.setFolder(data.folder);
        q.setSql(QStringLiteral("SELECT SUM(LENGTH(__kyo_record)), SUM(__kyo_recno), SUM(VOUUSR + 1) FROM t"));
        q.open();
    });
    f.kyo = seconds(kyo);
    f.baseline = seconds(base) + QStringLiteral(" copy");
    f.ratio = times(kyo / base);
    f.pass = kyo / base <= 2.0;
    f.note2 = QStringLiteral("through SQLite: %1, %2 of the copy; SQLite's pass alone (each record, its number and "
                             "the new value): %3, %4 of the copy")
                  .arg(seconds(throughSqlite), times(throughSqlite / base), seconds(pass), times(pass / base));
    if (changed != static_cast<int>(records) || changedThroughSqlite != changed || recordsIn(target) != records)
        f.note = QStringLiteral("WRONG RESULT: %1 rows changed").arg(changed);
    else if (QFileInfo::exists(target + QStringLiteral("-journal")))
        f.note = QStringLiteral("WRONG RESULT: the journal stayed");
    QFile::remove(copy);
    QFile::remove(target);
    return f;
}

Figure groupByAccount(const Data& data, Native& native, int runs)
{
    Figure f{"(c) SUM(VOUAMT) GROUP BY VOUA0D", {}, {}, {}, QStringLiteral("<= 0.50x"), false, {}, {}};
    std::map<QString, double> kyoSums, nativeSums;
    const double kyo = bestOf(runs, [&] {
        kyoSums.clear();
        Query q;
        q.setFolder(data.folder);
        q.setSql(QStringLiteral("SELECT VOUA0D, SUM(VOUAMT) FROM t GROUP BY VOUA0D"));
        q.open();
        for (; !q.eof(); q.next())
            kyoSums[q.field(0).asString()] = q.field(1).asFloat();
        q.close();
    });
    const double base = bestOf(runs, [&] {
        nativeSums.clear();
        native.run("SELECT VOUA0D, SUM(VOUAMT) FROM t GROUP BY VOUA0D", {}, [&](sqlite3_stmt* s) {
            nativeSums[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))] =
                sqlite3_column_double(s, 1);
        });
    });
    f.kyo = seconds(kyo);
    f.baseline = seconds(base) + QStringLiteral(" sql");
    f.ratio = times(kyo / base);
    f.pass = kyo / base <= 0.5;
    bool same = kyoSums.size() == nativeSums.size();
    for (auto a = kyoSums.begin(), b = nativeSums.begin(); same && a != kyoSums.end(); ++a, ++b)
        same = a->first == b->first && nearlyEqual(a->second, b->second);
    if (!same)
        f.note = QStringLiteral("WRONG RESULT: %1 groups, native %2, or sums differ")
                     .arg(kyoSums.size())
                     .arg(nativeSums.size());
    return f;
}

Figure singleAppends(const Data& data, std::uint32_t records, int runs)
{
    constexpr int kAppends = 10000;
    Figure f{"(d) 10,000 appends through Table", {}, {}, {}, QStringLiteral(">= 50000/s"), false, {}, {}};
    const QString target = data.folder + QStringLiteral("a.dbf");
    const double took = bestOf(
        runs,
        [&] {
            Table table;
            table.setFolder(data.folder);
            table.setFileName(QStringLiteral("a"));
            table.open();
            for (int i = 0; i < kAppends; ++i) {
                table.append();
                table.field(0).setString(QStringLiteral("%1").arg(i % 99999 + 1, 5, 10, QLatin1Char('0')));
                table.field(1).setDate(QDate(2024, 12, 31).addDays(i % 30));
                table.field(2).setString(QStringLiteral("EUR"));
                table.field(3).setFloat(1234.5 + i);
                table.field(4).setString(QStringLiteral("Müller GmbH"));
                table.field(5).setString(QStringLiteral("Office material"));
                table.field(6).setString(QStringLiteral("R%1").arg(i));
                table.field(7).setString(QString());
                table.field(8).setString(QStringLiteral("400100"));
                table.field(9).setString(QStringLiteral("100200"));
                for (int k = 10; k < 18; ++k)
                    table.field(k).setString(QStringLiteral("000000"));
                table.field(18).setDate(QDate(2025, 1, 15));
                table.field(19).setInteger(1 + i % 5);
                table.post();
            }
            table.close();
        },
        [&] { copyFile(data.table(), target); });
    const double rate = kAppends / took;
    f.kyo = seconds(took);
    f.baseline = QString::number(rate, 'f', 0) + QStringLiteral("/s");
    f.pass = rate >= 50000;
    if (recordsIn(target) != records + kAppends)
        f.note = QStringLiteral("WRONG RESULT: %1 records after the appends").arg(recordsIn(target));
    QFile::remove(target);
    return f;
}

Figure orderedCursor(const Data& data, Native& native, std::uint32_t records, int runs)
{
    Figure f{"(e) SELECT * ORDER BY VOUDAT, to last", {}, {}, {}, QStringLiteral("<= 8 B/row"), false, {}, {}};
    long long before = 0, growth = 0, fixed = 0;
    int count = 0;
    QDate lastDate;
    const double kyo = bestOf(
        runs,
        [&] {
            Query q;
            q.setFolder(data.folder);
            q.setSql(QStringLiteral("SELECT * FROM t ORDER BY VOUDAT"));
            q.open();
            q.last();
            growth = std::max(growth, Memory::peak() - before);
            count = q.recordCount();
            lastDate = q.field(QStringLiteral("VOUDAT")).asDate();
            q.close();
        },
        [&] {
            Memory::resetPeak();
            before = Memory::resident();
        });
    // what the same statement holds whatever the rows: its result of none
    bestOf(
        runs,
        [&] {
            Query q;
            q.setFolder(data.folder);
            q.setSql(QStringLiteral("SELECT * FROM t WHERE VOUDAT < '1900-01-01' ORDER BY VOUDAT"));
            q.open();
            q.last();
            fixed = std::max(fixed, Memory::peak() - before);
            q.close();
        },
        [&] {
            Memory::resetPeak();
            before = Memory::resident();
        });
    std::string nativeLast;
    const double base = bestOf(runs, [&] {
        native.run("SELECT * FROM t ORDER BY VOUDAT", {}, [&](sqlite3_stmt* s) {
            nativeLast = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        });
    });
    const double perRow = static_cast<double>(growth - fixed) / records;
    f.kyo = seconds(kyo);
    f.baseline = seconds(base) + QStringLiteral(" sql");
    f.ratio = QString::number(perRow, 'f', 2) + QStringLiteral(" B/row");
    f.pass = perRow <= 8.0;
    f.note2 = QStringLiteral("peak growth %1 B/row, of it %2 KiB whatever the rows")
                  .arg(static_cast<double>(growth) / records, 0, 'f', 2)
                  .arg(fixed >> 10);
    if (count != static_cast<int>(records) || iso(lastDate) != nativeLast)
        f.note = QStringLiteral("WRONG RESULT: %1 rows, last date %2, native %3")
                     .arg(count)
                     .arg(lastDate.toString(Qt::ISODate), QString::fromStdString(nativeLast));
    return f;
}

template <typename Run>
Figure guarded(const char* label, Run run)
{
    try {
        return run();
    } catch (const EngineError& e) {
        Figure f{label, QStringLiteral("-"), QStringLiteral("-"), {}, {}, false, {}, {}};
        f.note = QStringLiteral("ERROR: ") + e.message();
        if (!e.file().isEmpty())
            f.note += QStringLiteral(" [") + e.file() + QLatin1Char(']');
        if (!e.statement().isEmpty())
            f.note += QStringLiteral(" in: ") + e.statement();
        return f;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    std::unique_ptr<QTemporaryDir> temporary;
    Data data;
    if (options->folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kyo-bench-XXXXXX"));
        if (!temporary->isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return 1;
        }
        data.folder = temporary->path() + QLatin1Char('/');
    } else {
        QDir().mkpath(options->folder);
        data.folder = options->folder;
    }

    try {
        prepareData(data, options->records);
    } catch (const EngineError& e) {
        std::fprintf(stderr, "cannot write the data: %s\n", qPrintable(e.message()));
        return 1;
    }
    Native native(data.native());
    std::printf("%u vouchers: t.dbf %lld MB, native %lld MB; best of %d runs after a warm-up\n", options->records,
                QFileInfo(data.table()).size() >> 20, QFileInfo(data.native()).size() >> 20, options->runs);

    const std::uint32_t n = options->records;
    const int runs = options->runs;
    const auto wanted = [&](char letter) { return options->only.contains(QLatin1Char(letter)); };
    bool failed = false;
    printHeader();
    auto report = [&](const Figure& f) {
        print(f);
        failed = failed || !f.note.isEmpty();
    };
    if (wanted('a'))
        report(guarded("(a)", [&] { return sumOverDates(data, native, runs); }));
    if (wanted('b'))
        report(guarded("(b)", [&] { return copyAll(data, n, runs); }));
    if (wanted('c'))
        report(guarded("(c)", [&] { return groupByAccount(data, native, runs); }));
    if (wanted('d'))
        report(guarded("(d)", [&] { return singleAppends(data, n, runs); }));
    if (wanted('e'))
        report(guarded("(e)", [&] { return orderedCursor(data, native, n, runs); }));
    if (wanted('f'))
        report(guarded("(f)", [&] { return updateAll(data, n, runs); }));
    if (wanted('g'))
        report(guarded("(g)", [&] { return scanAll(data, n, runs); }));
    return failed ? 1 : 0;
}
