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
// Usage: periods_bench [VOUCHERS] (default 1000000; the ledger part uses a tenth).
#include "engine/DbfFile.h"
#include "periods/BalanceCalculation.h"
#include "periods/PeriodMove.h"
#include "store/ProjectHeader.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"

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
#include <unistd.h>

using namespace kyo;

namespace
{

const QString kProgram = QStringLiteral(KYO_PROGRAM_DIR);

double seconds(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Reads a file with plain reads into out (appending).
void readAll(const QString& path, std::vector<char>& out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    char buf[1 << 16];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    ::close(fd);
}

void writeAll(const QString& path, const std::vector<char>& data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, std::min<size_t>(data.size() - done, 1 << 20));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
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

periods::BalanceJob jobFor(const QString& folder, const Rates& rates, const QString& definition)
{
    periods::BalanceJob job;
    job.projectFolder = folder;
    job.programFolder = kProgram;
    job.accountsPath = folder + QStringLiteral("KyoAcc.dbf");
    job.definition = definition;
    job.seriesCount = { 5, 5, 5, 5, 5 };
    job.currencyCount = 3;
    job.rate = [&rates](QStringView c, QDate d) { return rates(c, d); };
    job.today = QDate::currentDate();
    job.budgetDate = job.today;
    return job;
}

void calculation(const QString& root, int vouchers)
{
    const QString folder = root + QStringLiteral("/calc/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    sample::writeSampleProject(folder, options);
    const Rates rates(folder);
    periods::BalanceJob job = jobFor(folder, rates, QStringLiteral("Z00000000EURCt01-01-9031-12-45"));
    job.writeAccounts = false;
    periods::calculateBalances(job); // warm the page cache

    QElapsedTimer t;
    t.start();
    std::vector<char> both;
    readAll(folder + QStringLiteral("KyoVob.dbf"), both);
    readAll(folder + QStringLiteral("KyoVou.dbf"), both);
    writeAll(folder + QStringLiteral("NixPlain.dbf"), both);
    const double plain = seconds(t);

    job.writeAccounts = true;
    t.restart();
    const periods::BalanceResult r = periods::calculateBalances(job);
    const double calc = seconds(t);
    std::printf("calculation, %d vouchers gathered: %.3f s; plain read of both files and write of NixVb: %.3f s; ratio %.2f (goal <= 2)\n",
        r.vouchers, calc, plain, calc / plain);
}

void opening(const QString& root, int vouchers)
{
    const QString folder = root + QStringLiteral("/open/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    options.closedPeriods = 0;
    sample::writeSampleProject(folder, options);
    store::ProjectHeader header = store::readHeader(folder, QDate::currentDate());
    header.closed = true;
    store::writeHeader(folder, header);
    const QString current = folder + QStringLiteral("KyoVou.dbf");
    const qint64 bytes = QFileInfo(current).size();

    std::vector<char> data;
    readAll(current, data); // warm
    QElapsedTimer t;
    t.start();
    data.clear();
    readAll(current, data);
    writeAll(folder + QStringLiteral("PlainCopy.dbf"), data);
    const double copy = seconds(t);
    QFile::remove(folder + QStringLiteral("PlainCopy.dbf"));

    const Rates rates(folder);
    t.restart();
    periods::VoucherHold hold = periods::holdVoucherTables(folder);
    periods::BalanceJob job = jobFor(folder, rates, QStringLiteral("Z00000000EURAC01-01-4501-01-45"));
    job.writeAccounts = false;
    job.gatherVouchers = false; // as the period step runs it
    const periods::BalanceResult r = periods::calculateBalances(job);
    const double calc = seconds(t);
    periods::PeriodHeaderChange change;
    change.workingDate = header.workingDate + 1;
    QElapsedTimer m;
    m.start();
    periods::openPeriodWhole(folder, folder + QStringLiteral("KyoAcc.dbf"), r.accounts, change, hold);
    const double move = seconds(m);
    const double whole = seconds(t);
    std::printf("opening the next period on %d current vouchers (%.0f MB): move %.3f s, with the calculation %.3f s; "
                "plain copy of KyoVou.dbf %.3f s; ratio move %.2f, whole %.2f (goal <= 2)\n",
        r.vouchers, static_cast<double>(bytes) / 1e6, move, whole, copy, move / copy, whole / copy);
    (void)calc;
}

double timed(const QString& program, const QStringList& args, const QProcessEnvironment& env, QString* out = nullptr)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        p.waitForFinished(-1);
        best = std::min(best, seconds(t));
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
    }
    return best;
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

void againstLedger(const QString& root, int vouchers)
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
    QString kyoOut;
    const double kyoFull = timed(kyo, QStringList { QStringLiteral("--balance"), folder, QStringLiteral("--user"), QStringLiteral("BENCH") } + window, env, &kyoOut);
    const double kyoEmpty = timed(kyo, QStringList { QStringLiteral("--balance"), empty, QStringLiteral("--user"), QStringLiteral("BENCH") } + window, env);
    QString ledgerOut;
    const QStringList format = { QStringLiteral("--flat"), QStringLiteral("--no-total"), QStringLiteral("--balance-format"),
        QStringLiteral("%(account)\t%(quantity(display_total))\n"), QStringLiteral("balance") };
    const double ledgerFull = timed(ledger, QStringList { QStringLiteral("-f"), root + QStringLiteral("/book.ledger") } + format, env, &ledgerOut);
    const double ledgerEmpty = timed(ledger, QStringList { QStringLiteral("-f"), root + QStringLiteral("/empty.ledger") } + format, env);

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
    const double kyoWork = std::max(kyoFull - kyoEmpty, 1e-4);
    const double ledgerWork = ledgerFull - ledgerEmpty;
    std::printf("kyo --balance on %d vouchers: %.3f s (empty book %.3f s); ledger balance: %.3f s (empty %.3f s); "
                "kyo %.0fx faster beyond start-up (goal >= 100); %d accounts compared, %d differ\n",
        vouchers, kyoFull, kyoEmpty, ledgerFull, ledgerEmpty, ledgerWork / kyoWork, compared, differ);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int vouchers = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/kyo-periods-bench-XXXXXX"));
    calculation(root.path(), vouchers);
    opening(root.path(), vouchers);
    againstLedger(root.path(), std::max(1000, vouchers / 10));
    return 0;
}
