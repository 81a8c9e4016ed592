#include "SampleBooks.h"

#include "tools/sample/SampleProject.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kyo;

namespace {

// kyo --report through the binary, for the families with builders: the
// files they write hold the figures the test computes from the vouchers.
struct Command {
    QTemporaryDir root;
    QString folder;
    Command()
    {
        folder = root.path() + QStringLiteral("/P/");
        sample::SampleOptions options;
        options.vouchers = 300;
        options.userName = QStringLiteral("BOSS");
        options.password = QStringLiteral("secret");
        sample::writeSampleProject(folder, options);
    }
    // Runs the definition into a CSV file; its lines, empty on failure.
    QStringList run(const QString& definition)
    {
        const QString out = root.path() + QStringLiteral("/out.csv");
        QFile::remove(out);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KYO_PASSWORD"), QStringLiteral("secret"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KYO_PROGRAM_DIR "kyo"),
            { QStringLiteral("--report"), folder, QStringLiteral("--user"), QStringLiteral("BOSS"),
                QStringLiteral("--definition"), definition, QStringLiteral("--csv"), out });
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile f(out);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

std::int64_t cents(QString text)
{
    text.remove(QLatin1Char('"')).remove(QLatin1Char(','));
    return std::llround(text.toDouble() * 100);
}

// The last field of a CSV line whose amounts are quoted when they hold a comma.
QString lastField(const QString& line)
{
    if (line.endsWith(QLatin1Char('"')))
        return line.mid(line.lastIndexOf(QLatin1Char('"'), line.size() - 2));
    return line.mid(line.lastIndexOf(QLatin1Char(',')) + 1);
}

TEST(ReportCommandFamilies, ChequesAndCrosstabWriteTheirFigures)
{
    Command c;
    const test::Books books(c.folder);
    const QDate from(2024, 1, 1), until(2025, 12, 31);

    // cheques of the bank account 1110 without details: the grand total is
    // every movement of the account, money taken out of it (the account
    // "From", on the debit side) negative
    const QStringList cheques = c.run(QStringLiteral("Q00011000EURST01-01-2431-12-25  @TAG") + QChar(0xBB)
        + QStringLiteral("01110  "));
    ASSERT_GT(cheques.size(), 2);
    EXPECT_EQ(cheques.first(), QStringLiteral("Kind,Reference,Amount"));
    std::int64_t expected = 0;
    for (const auto& v : books.vouchers) {
        if (v.date < from || v.date > until)
            continue;
        const bool debit = v.debit[0] == QLatin1String("1110"), credit = v.credit[0] == QLatin1String("1110");
        if (debit != credit)
            expected += (debit ? -1 : 1) * std::llround(v.amount * 100); // money out of the bank negative
    }
    ASSERT_TRUE(cheques.last().startsWith(QStringLiteral("detail,Total,")));
    EXPECT_EQ(cents(lastField(cheques.last())), expected) << cheques.last().toStdString();

    // a crosstab of expense: projects down, expense accounts across, both
    // to level 1; the grand total in the last slice's total row
    const QStringList crosstab = c.run(QStringLiteral("C01000011EURST01-01-2431-12-25  "));
    ASSERT_GT(crosstab.size(), 6);
    EXPECT_TRUE(crosstab.first().startsWith(QStringLiteral("Kind,Account,Description,")));
    const auto cells = books.crosstab(QLatin1Char('1'), QLatin1Char('0'), QStringLiteral("E"), 1, 1,
        QStringLiteral("EUR"), from, until);
    // the second slice is headed by a row of its own, ending in the total
    QString slice2, grand;
    for (const QString& line : crosstab) {
        if (line.startsWith(QStringLiteral("heading,Account,")))
            slice2 = line;
        if (line.startsWith(QStringLiteral("detail,{Col},")))
            grand = line;
    }
    EXPECT_EQ(slice2, QStringLiteral("heading,Account,Travel,Programme costs,Total,,"));
    // the cells are plain numbers: kind, code, two accounts, the total
    const QStringList parts = grand.split(QLatin1Char(','));
    ASSERT_GE(parts.size(), 5);
    EXPECT_FALSE(grand.contains(QLatin1Char('"'))) << grand.toStdString();
    EXPECT_EQ(cents(parts[4]), cells.at({ QStringLiteral("{Col}"), QStringLiteral("{Row}") })) << grand.toStdString();
}

} // namespace
