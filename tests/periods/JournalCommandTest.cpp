// kyo --journal through its binary: ledger and hledger read the journal and
// give every account the balance kyo --balance prints, in the accounts' own
// currencies and converted into one at the journal's dated prices.
#include "tools/sample/SampleProject.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace kyo;

namespace
{

struct Outcome {
    int status = -1;
    QByteArray out;
    QString err;
};

Outcome run(const QString& program, const QStringList& args, const QString& password = QStringLiteral("demo"))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYO_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    return { p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()) };
}

// kyo --balance's rows: "series|code" to the account's currency and figure.
struct Figure {
    QString currency;
    double amount = 0;
};
std::map<QString, Figure> balances(const QByteArray& csv)
{
    std::map<QString, Figure> out;
    const QStringList rows = QString::fromUtf8(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& row : rows.mid(1)) {
        // series,account,description,type,currency,period; a description may be quoted
        const QStringList head = row.split(QLatin1Char(','));
        const QString series = head.first();
        const QString code = head.at(1);
        const QString amount = row.section(QLatin1Char(','), -1);
        const QString currency = row.section(QLatin1Char(','), -2, -2);
        out[series + QLatin1Char('|') + code] = { currency, amount.toDouble() };
    }
    return out;
}

// The journal's account "0 Main:1110 Current account" as "0|1110".
QString keyOf(const QString& account)
{
    return account.left(1) + QLatin1Char('|') + account.section(QLatin1Char(':'), 1).section(QLatin1Char(' '), 0, 0);
}

// A tool's balance of every account converted into a currency at the
// prices of each posting's date: "series|code" to the figure.
std::map<QString, double> toolBalances(const QString& tool, const QString& journal, const QString& currency)
{
    std::map<QString, double> out;
    if (tool.endsWith(QLatin1String("hledger"))) {
        const Outcome r = run(tool, { QStringLiteral("-f"), journal, QStringLiteral("balance"), QStringLiteral("--flat"),
                                    QStringLiteral("--empty"), QStringLiteral("-O"), QStringLiteral("csv"),
                                    QStringLiteral("--value=then,") + currency });
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList cells = line.split(QStringLiteral("\",\""));
            if (cells.size() != 2 || line.startsWith(QLatin1String("\"account\"")) || line.startsWith(QLatin1String("\"total\"")))
                continue;
            QString amount = cells.at(1);
            amount.remove(QLatin1Char('"'));
            EXPECT_TRUE(amount == QLatin1String("0") || amount.endsWith(QLatin1Char(' ') + currency)) << line.toStdString();
            out[keyOf(cells.at(0).mid(1))] = amount.section(QLatin1Char(' '), 0, 0).toDouble();
        }
    } else {
        const Outcome r = run(tool, { QStringLiteral("-f"), journal, QStringLiteral("balance"), QStringLiteral("--flat"),
                                    QStringLiteral("--empty"), QStringLiteral("--no-total"), QStringLiteral("-X"), currency,
                                    QStringLiteral("-H"), QStringLiteral("--balance-format"),
                                    QStringLiteral("%(account)\t%(quantity(scrub(display_total)))\n") });
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() == 2)
                out[keyOf(cells.at(0))] = cells.at(1).toDouble();
        }
    }
    return out;
}

TEST(JournalCommand, LedgerAndHledgerFindTheBalancesOfKyo)
{
    const QStringList tools = [] {
        QStringList found;
        for (const char* name : { "ledger", "hledger" })
            if (const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty())
                found << path;
        return found;
    }();
    if (tools.isEmpty())
        GTEST_SKIP() << "neither ledger nor hledger is installed";

    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/Demo/");
    sample::SampleOptions options;
    options.vouchers = 600;
    options.closedPeriods = 2;
    options.userName = QStringLiteral("DEMO");
    options.password = QStringLiteral("demo");
    const sample::SampleSummary summary = sample::writeSampleProject(folder, options);
    // a window over the archive and the open period
    const QString from = summary.currentPeriodFirstDay.addMonths(-4).toString(Qt::ISODate);
    const QString until = summary.currentPeriodLastDay.toString(Qt::ISODate);
    const QStringList window { QStringLiteral("--user"), QStringLiteral("demo"), QStringLiteral("--from"), from,
        QStringLiteral("--until"), until };

    const QString journal = root.path() + QStringLiteral("/books.journal");
    // a wrong password writes nothing and says so in one line
    const Outcome refused = run(QStringLiteral(KYO_BINARY),
        QStringList { QStringLiteral("--journal"), folder } + window + QStringList { journal }, QStringLiteral("nope"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(journal));
    const Outcome written = run(QStringLiteral(KYO_BINARY), QStringList { QStringLiteral("--journal"), folder } + window + QStringList { journal });
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // "-" writes the same to standard output
    const Outcome toStdout = run(QStringLiteral(KYO_BINARY), QStringList { QStringLiteral("--journal"), folder } + window + QStringList { QStringLiteral("-") });
    ASSERT_EQ(toStdout.status, 0) << toStdout.err.toStdString();
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(toStdout.out, file.readAll());

    const Outcome own = run(QStringLiteral(KYO_BINARY), QStringList { QStringLiteral("--balance"), folder } + window);
    ASSERT_EQ(own.status, 0) << own.err.toStdString();
    const Outcome converted = run(QStringLiteral(KYO_BINARY), QStringList { QStringLiteral("--balance"), folder } + window
            + QStringList { QStringLiteral("--mode"), QStringLiteral("C"), QStringLiteral("--currency"), QStringLiteral("EUR") });
    ASSERT_EQ(converted.status, 0) << converted.err.toStdString();
    const std::map<QString, Figure> kyoOwn = balances(own.out);
    const std::map<QString, Figure> kyoEur = balances(converted.out);
    ASSERT_GT(kyoOwn.size(), 50u);

    for (const QString& tool : tools) {
        SCOPED_TRACE(tool.toStdString());
        std::map<QString, std::map<QString, double>> byCurrency; // the tool's figures in each currency
        int moved = 0, foreign = 0;
        for (const auto& [key, figure] : kyoOwn) {
            auto& figures = byCurrency[figure.currency];
            if (figures.empty())
                figures = toolBalances(tool, journal, figure.currency);
            const auto it = figures.find(key);
            const double theirs = it == figures.end() ? 0.0 : it->second;
            // the tools show two decimals of what kyo prints to four
            EXPECT_NEAR(theirs, figure.amount, 0.0051) << key.toStdString() << " in " << figure.currency.toStdString();
            if (std::fabs(figure.amount) > 0.005)
                ++moved;
            if (figure.currency != QLatin1String("EUR"))
                ++foreign;
        }
        EXPECT_GT(moved, 20);
        EXPECT_GT(foreign, 2); // accounts in other currencies are compared too
        const std::map<QString, double> eur = toolBalances(tool, journal, QStringLiteral("EUR"));
        for (const auto& [key, figure] : kyoEur) {
            ASSERT_EQ(figure.currency, QStringLiteral("EUR"));
            const auto it = eur.find(key);
            EXPECT_NEAR(it == eur.end() ? 0.0 : it->second, figure.amount, 0.0051) << key.toStdString();
        }
    }
}

} // namespace
