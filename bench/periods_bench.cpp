// The balance calculation and the period move against plain file work, and
// kyo --balance against ledger-cli's balance, each as a ratio in one run:
//   1. the whole calculation over 1,000,000 vouchers (five series, three
//      currencies) against reading both voucher files and writing NixVb.dbf
//      once with plain reads and writes (goal: at most 2x);
//   2. opening the next period on 1,000,000 current vouchers against a plain
//      copy of KyoVou.dbf (goal: at most 2x);
//   3. kyo --balance on 100,000 vouchers of a one-currency project against
//      `ledger balance` over the same postings, each beyond its own run on an
//      empty book (goal: at least 100x faster), with the totals compared.
// Usage: periods_bench [VOUCHERS] [--runs N] [--only LETTERS] [--threads N] [--apart]
//   VOUCHERS default 1000000 (the ledger part uses a tenth); each figure is
//   the best of N runs (5) on both sides, the worst printed beside it;
//   --only c, o, l or any of them: calculation, opening, ledger; --threads
//   sets the calculation's threads in c and o (default: its own choice);
//   --apart grows the archive after the calculation instead of during it.
#include "engine/DbfFile.h"
#include "periods/BalanceCalculation.h"
#include "periods/PeriodMove.h"
#include "definition/ReportDefinition.h"
#include "store/ProjectHeader.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

using namespace kyo;

namespace
{

const QString kProgram = QStringLiteral(KYO_PROGRAM_DIR);
int g_threads = 0; // --threads: the calculation's threads (0: its own choice)
bool g_apart = false; // --apart: the opening's archive appended after the calculation, not during it

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Rates as the sample's currency table holds them, looked up by the walk's rule.
struct Rates {
    std::map<QString, std::map<QDate, double>> byCode;
    QDate start;
    explicit Rates(const QString& folder)
    {
        auto f = engine::DbfFile::open(folder + QStringLiteral("KyoCur.dbf"));
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n = 0; n < f->recordCount(); ++n) {
            f->readRecord(n, rec.data());
            const QDate d = f->value(rec.data(), store::CurrencyField::CURDAT).toDate();
            if (n == 0)
                start = d;
            byCode[f->value(rec.data(), store::CurrencyField::CURNAM).toString().trimmed()][d]
                = f->value(rec.data(), store::CurrencyField::CURRAT).toDouble();
        }
    }
    double operator()(QStringView code, QDate date) const
    {
        const auto c = byCode.find(code.toString());
        if (c == byCode.end())
            return 1.0;
        if (date < start)
            date = start;
        auto it = c->second.upper_bound(date);
        return it == c->second.begin() ? 1.0 : std::prev(it)->second;
    }
};

periods::BalanceJob jobFor(const QString& folder, const Rates& rates, const definition::ReportDefinition& definition)
{
    periods::BalanceJob job;
    job.projectFolder = folder;
    job.programFolder = kProgram;
    job.accountsPath = folder + QStringLiteral("KyoAcc.dbf");
    job.select(definition);
    job.seriesCount = { 5, 5, 5, 5, 5 };
    job.currencyCount = 3;
    job.rate = [&rates](QStringView c, QDate d) { return rates(c, d); };
    job.today = QDate::currentDate();
    job.budgetDate = job.today;
    job.threads = g_threads;
    return job;
}

// The best and the worst of a figure's runs.
struct Spread {
    double best = 1e9;
    double worst = 0;
    void add(double t)
    {
        best = std::min(best, t);
        worst = std::max(worst, t);
    }
};

// The reference of both file figures: the files read with plain reads of
// 1 MiB and each piece written at once into one new file, which is flushed
// at the end (what a copy with cp and a sync does).
double plainCopy(const QStringList& from, const QString& to)
{
    static std::vector<char> buf(1 << 20);
    QElapsedTimer t;
    t.start();
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const QString& path : from) {
        const int in = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ssize_t n;
        while ((n = ::read(in, buf.data(), buf.size())) > 0) {
            ssize_t done = 0;
            while (done < n) {
                const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
        }
        ::close(in);
    }
    ::fsync(out);
    ::close(out);
    const double took = seconds(t);
    QFile::remove(to);
    return took;
}

void calculation(const QString& root, int vouchers, int runs)
{
    const QString folder = root + QStringLiteral("/calc/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    sample::writeSampleProject(folder, options);
    const Rates rates(folder);
    periods::BalanceJob job = jobFor(folder, rates, definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURCt01-01-9031-12-45")));
    job.from = QDate(1990, 1, 1);
    job.until = QDate(2045, 12, 31);
    job.writeAccounts = false;
    periods::calculateBalances(job); // warm the page cache
    job.writeAccounts = true;

    Spread plain;
    Spread calc;
    periods::BalanceResult r;
    for (int run = 0; run < runs; ++run) {
        plain.add(plainCopy({ folder + QStringLiteral("KyoVob.dbf"), folder + QStringLiteral("KyoVou.dbf") },
            folder + QStringLiteral("NixPlain.dbf")));
        QElapsedTimer t;
        t.start();
        r = periods::calculateBalances(job);
        calc.add(seconds(t));
        if (!r.error.isEmpty()) {
            std::printf("calculation failed: %s\n", qPrintable(r.error));
            std::exit(1);
        }
    }
    std::printf("calculation, %d vouchers gathered: %.3f s (worst %.3f); plain read of both files and write of NixVb: "
                "%.3f s (worst %.3f); ratio %.2f (goal <= 2)\n",
        r.vouchers, calc.best, calc.worst, plain.best, plain.worst, calc.best / plain.best);
}

// Copies every file of a folder into another (emptied first) and flushes the
// system's dirty pages, so no run pays for the writes of the one before.
void restoreFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + name, to + name);
    ::sync();
}

void opening(const QString& root, int vouchers, int runs)
{
    const QString pristine = root + QStringLiteral("/open-pristine/");
    const QString folder = root + QStringLiteral("/open/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    options.closedPeriods = 0;
    const sample::SampleSummary summary = sample::writeSampleProject(pristine, options);
    store::ProjectHeader header = store::readHeader(pristine, QDate::currentDate());
    header.closed = true;
    store::writeHeader(pristine, header);
    const qint64 bytes = QFileInfo(pristine + QStringLiteral("KyoVou.dbf")).size();
    const Rates rates(pristine);
    // as the period step asks for it: every series in its own currency, up
    // to the day before the next period
    const QDate next = summary.currentPeriodLastDay.addDays(1);
    auto definition = definition::ReportDefinition::fromStored(QStringLiteral("Z00000000EURA"));
    definition.period = definition::Period::of(QLatin1Char('C'), next, next);

    Spread copy;
    Spread move;
    Spread whole;
    int counted = 0;
    for (int run = 0; run < runs; ++run) {
        restoreFolder(pristine, folder);
        const QString current = folder + QStringLiteral("KyoVou.dbf");
        copy.add(plainCopy({ current }, folder + QStringLiteral("PlainCopy.dbf")));
        ::sync();

        // as the period step runs it: the move recorded, the archive growing
        // while the calculation runs, the rest after it
        QElapsedTimer t;
        t.start();
        periods::VoucherHold hold = periods::holdVoucherTables(folder);
        periods::PeriodHeaderChange change;
        change.workingDate = header.workingDate + 1;
        auto opening = std::make_unique<periods::PeriodOpening>(folder, folder + QStringLiteral("KyoAcc.dbf"), change, hold);
        periods::BalanceJob job = jobFor(folder, rates, definition);
        job.writeAccounts = false;
        job.gatherVouchers = false;
        if (!g_apart)
            job.sourcesOpened = [&opening] { opening->start(); };
        const periods::BalanceResult r = periods::calculateBalances(job);
        if (!r.error.isEmpty()) {
            std::printf("calculation failed: %s\n", qPrintable(r.error));
            std::exit(1);
        }
        QElapsedTimer m;
        m.start();
        opening->finish(r.accounts);
        move.add(seconds(m));
        whole.add(seconds(t));
        opening.reset();
        hold = periods::VoucherHold();
        counted = r.vouchers;
        if (engine::DbfFile::open(folder + QStringLiteral("KyoVob.dbf"))->recordCount() != static_cast<std::uint32_t>(vouchers)) {
            std::printf("WRONG RESULT: the archive does not hold every voucher\n");
            std::exit(1);
        }
    }
    std::printf("opening the next period on %d current vouchers (%.0f MB)%s: move after the calculation %.3f s (worst %.3f), with the calculation "
                "%.3f s (worst %.3f); plain copy of KyoVou.dbf %.3f s (worst %.3f); ratio move %.2f, whole %.2f (goal <= 2)\n",
        counted, static_cast<double>(bytes) / 1e6, g_apart ? " (archive after the calculation)" : "", move.best, move.worst, whole.best, whole.worst, copy.best, copy.worst,
        move.best / copy.best, whole.best / copy.best);
}

Spread timed(int runs, const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* out = nullptr)
{
    Spread spread;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        p.waitForFinished(-1);
        spread.add(seconds(t));
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
    }
    return spread;
}

// One currency: every voucher and account in EUR, the rate table EUR alone.
void oneCurrency(const QString& folder)
{
    for (const char* name : { "KyoVou.dbf", "KyoVob.dbf" }) {
        auto f = engine::DbfFile::open(folder + QString::fromLatin1(name), engine::OpenMode::Exclusive);
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n = 0; n < f->recordCount(); ++n) {
            f->readRecord(n, rec.data());
            std::vector<char> was = rec;
            f->setValue(rec.data(), store::VoucherField::VOUCUR, engine::Value(QStringLiteral("EUR")));
            f->writeRecord(n, rec.data(), was.data());
        }
    }
    auto a = engine::DbfFile::open(folder + QStringLiteral("KyoAcc.dbf"), engine::OpenMode::Exclusive);
    std::vector<char> rec(static_cast<size_t>(a->recordLength()));
    for (std::uint32_t n = 0; n < a->recordCount(); ++n) {
        a->readRecord(n, rec.data());
        std::vector<char> was = rec;
        a->setValue(rec.data(), store::AccountField::ACCCUR, engine::Value(QStringLiteral("EUR")));
        a->writeRecord(n, rec.data(), was.data());
    }
}

// The postings of the project as a ledger journal: one transaction per
// voucher, each series' debit account down and credit account up.
void writeJournal(const QString& folder, const QString& path, const QSet<QString>& accounts)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    for (const char* name : { "KyoVob.dbf", "KyoVou.dbf" }) {
        auto f = engine::DbfFile::open(folder + QString::fromLatin1(name));
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        for (std::uint32_t n = 0; n < f->recordCount(); ++n) {
            f->readRecord(n, rec.data());
            using namespace store::VoucherField;
            const QString amount = QString::number(f->value(rec.data(), VOUAMT).toDouble(), 'f', 2);
            QByteArray t = f->value(rec.data(), VOUDAT).toDate().toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + " V"
                + f->value(rec.data(), VOUNUM).toString().toLatin1() + "\n";
            for (int s = 0; s < 5; ++s) {
                const QString d = QString::number(s) + QLatin1Char(':') + f->value(rec.data(), debitAccount(s)).toString().trimmed();
                const QString c = QString::number(s) + QLatin1Char(':') + f->value(rec.data(), creditAccount(s)).toString().trimmed();
                if (!accounts.contains(d) || !accounts.contains(c))
                    continue;
                t += "    S" + d.toLatin1() + "  EUR -" + amount.toLatin1() + "\n";
                t += "    S" + c.toLatin1() + "  EUR " + amount.toLatin1() + "\n";
            }
            out.write(t + "\n");
        }
    }
}

void againstLedger(const QString& root, int vouchers, int runs)
{
    const QString ledger = QStandardPaths::findExecutable(QStringLiteral("ledger"));
    if (ledger.isEmpty()) {
        std::printf("kyo --balance against ledger: ledger is not installed (apt-get install ledger)\n");
        return;
    }
    const QString folder = root + QStringLiteral("/ledger/");
    const QString empty = root + QStringLiteral("/ledger-empty/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    options.userName = QStringLiteral("BENCH");
    options.password = QStringLiteral("bench");
    const sample::SampleSummary summary = sample::writeSampleProject(folder, options);
    sample::writeSampleProject(empty, options);
    oneCurrency(folder);
    oneCurrency(empty);
    for (const char* name : { "KyoVou.dbf", "KyoVob.dbf" }) {
        auto f = engine::DbfFile::open(empty + QString::fromLatin1(name), engine::OpenMode::Exclusive);
        f->empty();
    }
    QSet<QString> accounts;
    {
        auto a = engine::DbfFile::open(folder + QStringLiteral("KyoAcc.dbf"));
        std::vector<char> rec(static_cast<size_t>(a->recordLength()));
        for (std::uint32_t n = 0; n < a->recordCount(); ++n) {
            a->readRecord(n, rec.data());
            accounts.insert(a->value(rec.data(), store::AccountField::ACCSER).toString() + QLatin1Char(':')
                + a->value(rec.data(), store::AccountField::ACCCOD).toString().trimmed());
        }
    }
    writeJournal(folder, root + QStringLiteral("/book.ledger"), accounts);
    QFile(root + QStringLiteral("/empty.ledger")).open(QIODevice::WriteOnly);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYO_PASSWORD"), QStringLiteral("bench"));
    const QString kyo = kProgram + QStringLiteral("kyo");
    const QStringList window = { QStringLiteral("--from"), QStringLiteral("1990-01-01"), QStringLiteral("--until"),
        summary.currentPeriodLastDay.addYears(5).toString(Qt::ISODate) };
    const QStringList kyoArgs = QStringList { QStringLiteral("--balance"), folder, QStringLiteral("--user"), QStringLiteral("BENCH") } + window;
    const QStringList kyoEmptyArgs = QStringList { QStringLiteral("--balance"), empty, QStringLiteral("--user"), QStringLiteral("BENCH") } + window;
    const QStringList format = { QStringLiteral("--flat"), QStringLiteral("--no-total"), QStringLiteral("--balance-format"),
        QStringLiteral("%(account)\t%(quantity(display_total))\n"), QStringLiteral("balance") };
    const QStringList ledgerArgs = QStringList { QStringLiteral("-f"), root + QStringLiteral("/book.ledger") } + format;
    const QStringList ledgerEmptyArgs = QStringList { QStringLiteral("-f"), root + QStringLiteral("/empty.ledger") } + format;
    // the runs of each side alternate with its empty book's, so a slower
    // moment of the machine falls on both
    QString kyoOut;
    QString ledgerOut;
    Spread kyoFull, kyoEmpty, ledgerFull, ledgerEmpty;
    timed(1, kyo, kyoArgs, env); // warm
    // kyo's work is a few hundredths of a second beside a start-up of about
    // a tenth (the login's key derivation): its runs are many, so both
    // bests come near their floor
    for (int run = 0; run < 4 * runs; ++run) {
        kyoFull.add(timed(1, kyo, kyoArgs, env, &kyoOut).best);
        kyoEmpty.add(timed(1, kyo, kyoEmptyArgs, env).best);
    }
    for (int run = 0; run < std::max(1, runs / 2); ++run) {
        ledgerFull.add(timed(1, ledger, ledgerArgs, env, &ledgerOut).best);
        ledgerEmpty.add(timed(1, ledger, ledgerEmptyArgs, env).best);
    }

    // the same totals per account
    std::map<QString, double> fromLedger;
    for (const QString& line : ledgerOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 2)
            fromLedger[f[0].mid(1)] = f[1].toDouble();
    }
    int compared = 0;
    int differ = 0;
    for (const QString& line : kyoOut.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1)) {
        const QStringList f = line.split(QLatin1Char(','));
        const QString key = f[0] + QLatin1Char(':') + f[1];
        const double k = f.back().toDouble();
        const double l = fromLedger.count(key) ? fromLedger[key] : 0.0;
        ++compared;
        differ += std::abs(k - l) > 0.005 ? 1 : 0;
    }
    const double kyoWork = kyoFull.best - kyoEmpty.best;
    const double ledgerWork = ledgerFull.best - ledgerEmpty.best;
    std::printf("kyo --balance on %d vouchers: %.3f s (worst %.3f; empty book %.3f s, worst %.3f), work %.1f ms; ledger balance: "
                "%.3f s (worst %.3f; empty %.3f s); ",
        vouchers, kyoFull.best, kyoFull.worst, kyoEmpty.best, kyoEmpty.worst, kyoWork * 1e3, ledgerFull.best, ledgerFull.worst,
        ledgerEmpty.best);
    if (kyoWork < 1e-3)
        std::printf("kyo's work is below the noise of its start-up: more than %.0fx faster (goal >= 100)", ledgerWork / 1e-3);
    else
        std::printf("kyo %.0fx faster beyond start-up (goal >= 100)", ledgerWork / kyoWork);
    std::printf("; %d accounts compared, %d differ\n", compared, differ);
    if (differ > 0)
        std::printf("WRONG RESULT: kyo and ledger differ\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int vouchers = 1000000;
    int runs = 5;
    QString only = QStringLiteral("col");
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--apart")
            g_apart = true;
        else if (a == "--threads" && i + 1 < argc)
            g_threads = std::max(0, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = QString::fromLatin1(argv[++i]);
        else
            vouchers = std::atoi(argv[i]);
    }
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kyo-periods-bench-XXXXXX"));
    if (only.contains(QLatin1Char('c')))
        calculation(root.path(), vouchers, runs);
    if (only.contains(QLatin1Char('o')))
        opening(root.path(), vouchers, runs);
    if (only.contains(QLatin1Char('l')))
        againstLedger(root.path(), std::max(1000, vouchers / 10), runs);
    return 0;
}
