#include "ProjectFixture.h"

#include "core/AppState.h"
#include "core/IniFile.h"
#include "engine/CodePage.h"
#include "support/ScriptedDialogs.h"
#include "store/AccountTree.h"
#include "store/ProjectFiles.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"
#include "tools/sample/SampleVouchers.h"
#include "users/PasswordCode.h"
#include "users/UserEntry.h"
#include "vouchers/VoucherRules.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>
#include <map>
#include <stdexcept>

using namespace kyo;
using namespace kyo::store;

namespace
{

const QString kProgram = QStringLiteral(KYO_PROGRAM_DIR);

sample::SampleOptions options(int vouchers, std::uint64_t seed = 5)
{
    sample::SampleOptions o;
    o.vouchers = vouchers;
    o.seed = seed;
    o.userName = QStringLiteral("Admin");
    o.password = QStringLiteral("s3cret");
    return o;
}

app::IniFile header(const test::Folder& folder)
{
    app::IniFile ini;
    EXPECT_TRUE(ini.load(folder.file(QStringLiteral("KyoMem.ini")), &engine::CodePage::windows1252()));
    return ini;
}

QString headerValue(const app::IniFile& ini, const char* key)
{
    return ini.value(QStringLiteral("Project"), QString::fromLatin1(key), {});
}

// The records of a table without the header's date of last change.
QByteArray recordBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    bytes.replace(1, 3, "\0\0\0", 3);
    return bytes;
}

// The rate of a currency on a date, as the currency rows give it.
struct Rates {
    explicit Rates(const QString& path)
    {
        for (const test::Row& r : test::readTable(path))
            rows[r[CurrencyField::CURNAM].toString()].push_back(
                { r[CurrencyField::CURDAT].toDate(), r[CurrencyField::CURRAT].toDouble() });
    }
    double on(const QString& currency, QDate d) const
    {
        const auto& list = rows.at(currency);
        double rate = list.front().second;
        for (const auto& [date, value] : list)
            if (date <= d)
                rate = value;
        return rate;
    }
    std::map<QString, std::vector<std::pair<QDate, double>>> rows;
};

} // namespace

TEST(SampleProject, IsAProjectThatOpensCleanly)
{
    test::Folder folder;
    const sample::SampleSummary s = sample::writeSampleProject(folder.path(), options(3000));
    for (int n = 1; n <= kProjectFileCount; ++n)
        EXPECT_TRUE(QFileInfo::exists(folder.file(projectFileName(n)))) << n;
    EXPECT_EQ(s.archivedVouchers + s.currentVouchers, 3000);
    EXPECT_GT(s.archivedVouchers, s.currentVouchers);
    EXPECT_GT(s.cancelledVouchers, 0);

    // the checks the opening runs
    app::AppState app;
    app.programFolder = kProgram;
    app.projectFolder = folder.path();
    app.projectName = QStringLiteral("Sample");
    platform::ScriptedDialogs dialogs;
    TDM1 dm(app, dialogs);
    dm.BindProjectTables();
    dm.CheckVoucherSequence(QStringLiteral("Vob"));
    dm.CheckVoucherSequence(QStringLiteral("Vou"));
    EXPECT_EQ(dm.state.lastVoucherNumber, 3000);
    const app::IniFile ini = header(folder);
    std::array<QString, kSeriesCount> definitions;
    for (int i = 0; i < kSeriesCount; ++i)
        definitions[static_cast<size_t>(i)] = headerValue(ini, QStringLiteral("h_Cod%1").arg(i).toLatin1().constData());
    dm.CountSeries(definitions);
    EXPECT_EQ(dm.state.seriesInUse, 5);
    EXPECT_TRUE(dm.state.seriesBudgeted[0]);
    EXPECT_TRUE(dm.state.seriesBudgeted[1]);
    EXPECT_FALSE(dm.state.seriesBudgeted[3]);
    EXPECT_EQ(dm.state.matchCode[1], QStringLiteral("SSE"));
    EXPECT_EQ(dm.state.seriesName[3], QStringLiteral("Cost centres"));
    dm.TblAc2.setFolder(folder.path());
    dm.TblAc2.open();
    EXPECT_EQ(dm.CheckAccountTree(-1, true), 0);
    EXPECT_GE(dm.state.greatestDepth[0], 3);
    EXPECT_GE(dm.state.greatestDepth[2], 3);
    EXPECT_TRUE(dialogs.messages().empty());

    EXPECT_EQ(headerValue(ini, "h_Niew"), QStringLiteral("1"));
    EXPECT_EQ(headerValue(ini, "h_Peri"), QStringLiteral("3"));
    EXPECT_EQ(headerValue(ini, "h_Clos"), QStringLiteral("0"));
    EXPECT_EQ(headerValue(ini, "h_Date").toInt(), QDate(1899, 12, 30).daysTo(s.workingDate));
    EXPECT_EQ(s.currentPeriodFirstDay, QDate(2025, 1, 1));
}

TEST(SampleProject, ItsUserLogsIn)
{
    test::Folder folder;
    sample::writeSampleProject(folder.path(), options(10));
    const app::IniFile ini = header(folder);
    const QString entry = headerValue(ini, "h_Pas1");
    EXPECT_EQ(entry.left(15).trimmed(), QStringLiteral("Admin"));
    EXPECT_EQ(entry.mid(15, 1), QStringLiteral("5"));
    // the stored form only: the older code has second passwords for anyone to find
    EXPECT_EQ(users::entryForm(entry), users::EntryForm::Stored);
    const QString title = headerValue(ini, "h_Proj");
    EXPECT_EQ(users::checkPassword(entry, QStringLiteral("s3cret"), title), users::PasswordCheck::Admitted);
    EXPECT_EQ(users::checkPassword(entry, QStringLiteral("s3cre"), title), users::PasswordCheck::Refused);
    for (const char* key : { "h_Pas2", "h_Pas3", "h_Pas4", "h_Pas5" })
        EXPECT_TRUE(headerValue(ini, key).isEmpty());
}

TEST(SampleProject, WithoutAUserTheFirstOpeningAsksForUsers)
{
    test::Folder folder;
    sample::SampleOptions o = options(10);
    o.userName.clear();
    o.password.clear();
    sample::writeSampleProject(folder.path(), o);
    const app::IniFile ini = header(folder);
    EXPECT_EQ(headerValue(ini, "h_Niew"), QStringLiteral("2"));
    EXPECT_TRUE(headerValue(ini, "h_Pas1").isEmpty());
}

TEST(SampleProject, TheSameSeedGivesTheSameTables)
{
    test::Folder a, b, c;
    sample::writeSampleProject(a.path(), options(2500, 11));
    sample::writeSampleProject(b.path(), options(2500, 11));
    sample::writeSampleProject(c.path(), options(2500, 12));
    for (int n = 1; n <= kProjectFileCount; ++n) {
        const QString name = projectFileName(n);
        if (name.endsWith(QLatin1String(".dbf"))) {
            EXPECT_EQ(recordBytes(a.file(name)), recordBytes(b.file(name))) << name.toStdString();
        }
    }
    EXPECT_NE(recordBytes(a.file(QStringLiteral("KyoVou.dbf"))), recordBytes(c.file(QStringLiteral("KyoVou.dbf"))));
}

TEST(SampleProject, VouchersFollowTheEntryRules)
{
    test::Folder folder;
    const sample::SampleSummary s = sample::writeSampleProject(folder.path(), options(4000, 3));
    struct Account {
        QString type, currency;
        bool hasSubaccounts;
    };
    QHash<QString, Account> accounts; // series digit + code
    for (const test::Row& r : test::readTable(folder.file(QStringLiteral("KyoAcc.dbf")))) {
        using namespace AccountField;
        accounts.insert(r[ACCSER].toString() + r[ACCCOD].toString(),
            { r[ACCTYP].toString(), r[ACCCUR].toString(), r[ACCHSB].toBool() });
    }
    QHash<QString, int> decimals;
    for (const test::Row& r : test::readTable(folder.file(QStringLiteral("KyoCur.dbf"))))
        decimals.insert(r[CurrencyField::CURNAM].toString(), static_cast<int>(r[CurrencyField::CURDEC].toInt()));
    EXPECT_EQ(decimals.size(), 3);

    QHash<QString, QString> cancelled; // number -> description, of the vouchers marked "^"
    QHash<QString, QString> cancellation; // number named by a reversing voucher
    int expectedNumber = 1;
    for (const char* table : { "KyoVob.dbf", "KyoVou.dbf" }) {
        const bool archive = table[5] == 'b';
        for (const test::Row& v : test::readTable(folder.file(QString::fromLatin1(table)))) {
            using namespace VoucherField;
            const QString number = v[VOUNUM].toString();
            EXPECT_EQ(number.toInt(), expectedNumber++);
            const QDate date = v[VOUDAT].toDate();
            if (archive) {
                EXPECT_LT(date, s.currentPeriodFirstDay) << number.toStdString();
            } else {
                EXPECT_TRUE(date >= s.currentPeriodFirstDay && date <= s.workingDate) << number.toStdString();
            }
            EXPECT_GE(v[VOUVAL].toDate(), s.startDate);
            const double amount = v[VOUAMT].toDouble();
            EXPECT_GT(amount, 0);
            const double scale = std::pow(10.0, decimals.value(v[VOUCUR].toString(), -1));
            EXPECT_NEAR(std::round(amount * scale) / scale, amount, 1e-9) << number.toStdString();
            for (int f = VOUA0D; f <= VOUA4C; ++f) {
                const QString key = QString::number((f - VOUA0D) / 2) + v[static_cast<size_t>(f)].toString();
                ASSERT_TRUE(accounts.contains(key)) << number.toStdString() << " " << key.toStdString();
                const Account& a = accounts[key];
                EXPECT_FALSE(a.hasSubaccounts) << key.toStdString();
                if (a.type == QLatin1String("T")) {
                    EXPECT_EQ(a.currency, v[VOUCUR].toString()) << number.toStdString();
                }
            }
            const QString text = v[VOUDES].toString();
            if (text.size() == 25 && text.endsWith(QLatin1Char('^')))
                cancelled.insert(number, text.left(19));
            if (text.size() == 25 && text.endsWith(QLatin1Char('('))) {
                cancellation.insert(text.mid(19, 5), text.left(19));
                // debit and credit exchanged: the reversal books from the original's credit account
            }
        }
    }
    EXPECT_FALSE(cancelled.isEmpty());
    EXPECT_EQ(cancelled, cancellation);
}

// The sample the build writes has the quarter of today open: a new voucher
// starts at the working date, so neither it nor any voucher may lie after
// today (entry refuses such a date). Today is set, so the case holds on any
// day; a quarter's first day, its middle and its last day are each today once.
TEST(SampleProject, AnOpenPeriodHoldingTodayIsWorkedInUpToToday)
{
    for (const QDate today : { QDate(2026, 10, 1), QDate(2026, 10, 20), QDate(2026, 11, 15), QDate(2026, 12, 31) }) {
        test::Folder folder;
        sample::SampleOptions o = options(600);
        o.startDate = QDate(2025, 1, 1);
        o.closedPeriods = 7; // 2025 and the first three quarters of 2026
        o.today = today;
        const sample::SampleSummary s = sample::writeSampleProject(folder.path(), o);
        ASSERT_EQ(s.currentPeriodFirstDay, QDate(2026, 10, 1));
        EXPECT_LE(s.workingDate, today) << today.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(vouchers::voucherDateValid(s.workingDate, s.currentPeriodFirstDay, s.currentPeriodLastDay, today))
            << today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(header(folder).value(QStringLiteral("Project"), QStringLiteral("h_Date"), QString()).toInt(),
            QDate(1899, 12, 30).daysTo(s.workingDate));
        int current = 0;
        for (const test::Row& v : test::readTable(folder.file(QStringLiteral("KyoVou.dbf")))) {
            using namespace VoucherField;
            ++current;
            EXPECT_LE(v[VOUDAT].toDate(), today) << v[VOUNUM].toString().toStdString();
            EXPECT_LE(v[VOUVAL].toDate(), today) << v[VOUNUM].toString().toStdString();
        }
        EXPECT_GT(current, 0);
    }
}

TEST(SampleProject, BalancesCarryTheClosedPeriodsForward)
{
    test::Folder folder;
    sample::writeSampleProject(folder.path(), options(3000, 9));
    const Rates rates(folder.file(QStringLiteral("KyoCur.dbf")));
    struct Account {
        QString currency;
        double balance = 0;
        double stored = 0;
    };
    QHash<QString, Account> accounts;
    for (const test::Row& r : test::readTable(folder.file(QStringLiteral("KyoAcc.dbf")))) {
        using namespace AccountField;
        EXPECT_EQ(r[ACCPER].toDouble(), 0.0);
        accounts.insert(
            r[ACCSER].toString() + r[ACCCOD].toString(), { r[ACCCUR].toString(), 0.0, r[ACCBAL].toDouble() });
    }
    // every archived voucher moves its accounts: the debit down, the credit up,
    // in each account's currency at the rates of the value date
    for (const test::Row& v : test::readTable(folder.file(QStringLiteral("KyoVob.dbf")))) {
        using namespace VoucherField;
        const QString currency = v[VOUCUR].toString();
        const QDate value = v[VOUVAL].toDate();
        for (int f = VOUA0D; f <= VOUA4C; ++f) {
            Account& a = accounts[QString::number((f - VOUA0D) / 2) + v[static_cast<size_t>(f)].toString()];
            const double factor
                = a.currency == currency ? 1.0 : rates.on(currency, value) / rates.on(a.currency, value);
            a.balance += ((f - VOUA0D) % 2 == 0 ? -1 : 1) * v[VOUAMT].toDouble() * factor;
        }
    }
    int moved = 0;
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it) {
        EXPECT_NEAR(it->stored, it->balance, 0.0001 + std::abs(it->balance) * 1e-12) << it.key().toStdString();
        moved += it->stored != 0;
    }
    EXPECT_GT(moved, 40);
}

TEST(SampleProject, RefusesOptionsOutOfRange)
{
    test::Folder folder;
    sample::SampleOptions o = options(10);
    o.vouchers = -1;
    EXPECT_THROW(sample::writeSampleProject(folder.path(), o), std::invalid_argument);
    o = options(10);
    o.password.clear();
    EXPECT_THROW(sample::writeSampleProject(folder.path(), o), std::invalid_argument);
    o = options(10);
    o.userName = QStringLiteral("A name of more than fifteen");
    EXPECT_THROW(sample::writeSampleProject(folder.path(), o), std::invalid_argument);
}

TEST(SampleProject, WithoutVouchersOrClosedPeriods)
{
    test::Folder folder;
    sample::SampleOptions o = options(0);
    o.closedPeriods = 0;
    const sample::SampleSummary s = sample::writeSampleProject(folder.path(), o);
    EXPECT_EQ(s.archivedVouchers + s.currentVouchers, 0);
    EXPECT_EQ(s.currentPeriodFirstDay, QDate(2024, 1, 1));
    EXPECT_EQ(engine::DbfFile::open(folder.file(QStringLiteral("KyoVob.dbf")))->recordCount(), 0u);
    EXPECT_EQ(engine::DbfFile::open(folder.file(QStringLiteral("KyoVpr.dbf")))->recordCount(), 0u);
}

TEST(SampleProject, SpreadsVouchersSoThatNoPeriodHoldsMoreThanItsNumbers)
{
    struct Case {
        int total;
        int closed;
    };
    for (const Case c : { Case { 200000, 4 }, Case { 250000, 2 }, Case { 150000, 1 }, Case { 98999, 0 } }) {
        const sample::PeriodShares shares = sample::sharePeriods(c.total, c.closed);
        ASSERT_EQ(shares.closed.size(), static_cast<size_t>(c.closed));
        long long sum = shares.open;
        for (int n : shares.closed) {
            EXPECT_LE(n, 100000) << c.total;
            sum += n;
        }
        EXPECT_EQ(sum, c.total);
        // the open period leaves room below the warning that numbers run out
        EXPECT_LT(shares.open, 99000) << c.total;
    }
    // what cannot be written soundly is refused before anything is written
    for (const Case c : { Case { 100001, 0 }, Case { 200000, 1 }, Case { 20000000, 40 } }) {
        test::Folder folder;
        sample::SampleOptions o = options(c.total);
        o.closedPeriods = c.closed;
        EXPECT_THROW(sample::writeSampleProject(folder.path(), o), std::invalid_argument) << c.total;
        EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("KyoVou.dbf"))));
    }
}

TEST(SampleProject, MoreVouchersThanNumbersWrapAndStayInSequence)
{
    test::Folder folder;
    sample::SampleOptions o = options(200000);
    o.closedPeriods = 2;
    const sample::SampleSummary s = sample::writeSampleProject(folder.path(), o);
    EXPECT_EQ(s.archivedVouchers + s.currentVouchers, 200000);
    app::AppState app;
    app.programFolder = kProgram;
    app.projectFolder = folder.path();
    platform::ScriptedDialogs dialogs;
    TDM1 dm(app, dialogs);
    dm.BindProjectTables();
    EXPECT_TRUE(dm.CheckVoucherSequence(QStringLiteral("Vob")));
    EXPECT_TRUE(dm.CheckVoucherSequence(QStringLiteral("Vou")));
    EXPECT_TRUE(dialogs.messages().empty());
    // numbered on from 00001 modulo 100000: the 200000th voucher is 00000
    EXPECT_EQ(dm.state.lastVoucherNumber, 0);
    // no number repeats within the open period
    QSet<QString> seen;
    int repeated = 0;
    for (const test::Row& r : test::readTable(folder.file(QStringLiteral("KyoVou.dbf")))) {
        const QString number = r[VoucherField::VOUNUM].toString();
        repeated += seen.contains(number) ? 1 : 0;
        seen.insert(number);
    }
    EXPECT_EQ(repeated, 0);
}
