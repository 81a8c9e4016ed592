#pragma once

#include "PeriodsFixture.h"

#include "engine/EngineError.h"
#include "periods/PeriodMove.h"
#include "store/ProjectHeader.h"

#include <QDir>
#include <QFile>
#include <map>
#include <cmath>
#include <set>

namespace kyo::test
{

// A small project for moves: a one-month period in January 2025, vouchers of
// December in the archive and of January current, all in EUR. closed says
// whether January is closed already (the next step opens February).
struct MoveProject {
    static constexpr int kArchived = 40;
    static constexpr int kCurrent = 300;
    static inline const char* kCodes[] = { "100000", "110000", "400000", "600000" };

    static void write(const QString& folder, bool closed)
    {
        QDir().mkpath(folder);
        writeAccounts(folder + QStringLiteral("KyoAcc.dbf"),
            { { "0", "S", "000000", "" }, { "0", "T", "100000", "" }, { "0", "T", "110000", "" },
                { "0", "I", "400000", "" }, { "0", "E", "600000", "" }, { "1", "S", "000000", "" },
                { "1", "T", "100000", "" } });
        std::vector<Row> archive;
        std::vector<Row> current;
        for (int n = 1; n <= kArchived + kCurrent; ++n) {
            const bool old = n <= kArchived;
            const QDate date = old ? QDate(2024, 12, 1 + n % 28) : QDate(2025, 1, 1 + n % 31);
            Row v = booking(n, date, "EUR", 1.25 * n, 0, kCodes[n % 4], kCodes[(n + 1) % 4]);
            v[store::VoucherField::VOUA1D] = QStringLiteral("100000");
            (old ? archive : current).push_back(v);
        }
        writeTable(folder + QStringLiteral("KyoVob.dbf"), store::voucherLayout(), archive);
        writeTable(folder + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), current);
        store::ProjectHeader header = store::ProjectHeader::defaults(QDate(2025, 2, 10));
        header.title = QStringLiteral("Move");
        header.monthsPerPeriod = 1;
        header.closed = closed;
        header.workingDate = store::dayNumber(closed ? QDate(2025, 1, 31) : QDate(2025, 1, 15));
        header.setupState = 1;
        store::writeHeader(folder, header);
    }

    // The calculation of the step: before 1 January to close it, before
    // 1 February to open the next period.
    static periods::BalanceJob job(const QString& folder, bool closed)
    {
        periods::BalanceJob job;
        job.projectFolder = folder;
        job.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        job.accountsPath = folder + QStringLiteral("KyoAcc.dbf");
        job.seriesCount = { 4, 1, -1, -1, -1 };
        job.today = QDate(2025, 2, 10);
        job.rate = [](QStringView, QDate) { return 1.0; };
        job.writeAccounts = false;
        job.gatherVouchers = false; // as the period step runs it
        job.select(definition::ReportDefinition::fromStored(closed ? QStringLiteral("Z00000000EURAC01-02-2501-02-25  ")
                                : QStringLiteral("Z00000000EURAC01-01-2501-02-25  ")));
        return job;
    }

    static periods::PeriodHeaderChange change(bool closed)
    {
        periods::PeriodHeaderChange c;
        c.closed = !closed;
        c.workingDate = store::dayNumber(closed ? QDate(2025, 2, 1) : QDate(2025, 1, 31));
        c.clearSetup = closed;
        c.periodName = closed ? QStringLiteral("2025-February") : QStringLiteral("2025-January");
        return c;
    }

    // Runs the step the project's header calls for; beforeMove runs between
    // the calculation and the move.
    static void step(const QString& folder, const std::function<void()>& beforeMove = {})
    {
        const bool closed = store::readHeader(folder, QDate(2025, 2, 10)).closed;
        const QString accounts = folder + QStringLiteral("KyoAcc.dbf");
        if (!closed) {
            const periods::BalanceResult r = periods::calculateBalances(job(folder, closed));
            if (r.outcome != periods::Completed)
                throw engine::EngineError(r.error, folder);
            if (beforeMove)
                beforeMove();
            periods::closePeriodWhole(folder, accounts, r.accounts, change(closed));
            return;
        }
        // as the period step opens: the archive grows while the calculation runs
        periods::VoucherHold hold = periods::holdVoucherTables(folder);
        if (beforeMove)
            beforeMove();
        periods::PeriodOpening opening(folder, accounts, change(closed), hold);
        periods::BalanceJob j = job(folder, closed);
        j.sourcesOpened = [&opening] { opening.start(); };
        const periods::BalanceResult r = periods::calculateBalances(j);
        if (r.outcome != periods::Completed)
            throw engine::EngineError(r.error, folder);
        opening.finish(r.accounts);
    }

    // What ACCBAL must hold after the step, by "series:code", summed here
    // from the vouchers the project was written with.
    static std::map<QString, double> expectedBalances(bool closed)
    {
        std::map<QString, double> sums;
        for (int n = 1; n <= kArchived + (closed ? kCurrent : 0); ++n) {
            const double amount = 1.25 * n;
            sums[QStringLiteral("0:") + QString::fromLatin1(kCodes[n % 4])] -= amount;
            sums[QStringLiteral("0:") + QString::fromLatin1(kCodes[(n + 1) % 4])] += amount;
            sums[QStringLiteral("1:100000")] -= amount;
            sums[QStringLiteral("1:000000")] += amount; // the credit side of series 1 is the system account
        }
        return sums;
    }
};

// Where a project stands after a move, read from its files.
struct MoveState {
    bool closed = false;
    int workingDate = 0;
    int setupState = 0;
    std::vector<QString> current;
    std::vector<QString> archive;
    std::map<QString, double> balances; // ACCBAL
    std::map<QString, double> periods; // ACCPER
    int intentFiles = 0; // KyoOp-*.ini
    int leftovers = 0; // any other file an operation wrote beside them

    static MoveState read(const QString& folder)
    {
        MoveState s;
        const store::ProjectHeader h = store::readHeader(folder, QDate(2025, 2, 10));
        s.closed = h.closed;
        s.workingDate = h.workingDate;
        s.setupState = h.setupState;
        for (const Row& r : readTable(folder + QStringLiteral("KyoVou.dbf")))
            s.current.push_back(r[store::VoucherField::VOUNUM].toString());
        for (const Row& r : readTable(folder + QStringLiteral("KyoVob.dbf")))
            s.archive.push_back(r[store::VoucherField::VOUNUM].toString());
        for (const Row& r : readTable(folder + QStringLiteral("KyoAcc.dbf"))) {
            const QString key = r[store::AccountField::ACCSER].toString() + QLatin1Char(':')
                + r[store::AccountField::ACCCOD].toString().trimmed();
            s.balances[key] = r[store::AccountField::ACCBAL].toDouble();
            s.periods[key] = r[store::AccountField::ACCPER].toDouble();
        }
        s.intentFiles = static_cast<int>(QDir(folder).entryList({ QStringLiteral("KyoOp-*.ini") }).size());
        s.leftovers = static_cast<int>(QDir(folder).entryList({ QStringLiteral("KyoOp-*") }).size()) - s.intentFiles;
        return s;
    }
};

inline std::vector<QString> numbers(int from, int to)
{
    std::vector<QString> out;
    for (int n = from; n <= to; ++n)
        out.push_back(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
    return out;
}

// The project is exactly as before the step or exactly as after it.
enum class Stand { Before, After, Neither };

inline Stand standOf(const MoveState& s, bool wasClosed, const std::map<QString, double>& expected)
{
    const std::vector<QString> archived = numbers(1, MoveProject::kArchived);
    const std::vector<QString> current = numbers(MoveProject::kArchived + 1, MoveProject::kArchived + MoveProject::kCurrent);
    std::vector<QString> all = archived;
    all.insert(all.end(), current.begin(), current.end());
    bool untouched = true;
    for (const auto& [key, value] : s.balances)
        untouched = untouched && value == 0.0;
    bool balanced = true;
    for (const auto& [key, value] : s.balances) {
        const auto it = expected.find(key);
        balanced = balanced && std::abs(value - (it == expected.end() ? 0.0 : it->second)) < 0.00005;
    }
    for (const auto& [key, value] : s.periods)
        balanced = balanced && value == 0.0;
    if (s.intentFiles != 0 || s.leftovers != 0)
        return Stand::Neither;
    if (s.closed == wasClosed && s.current == current && s.archive == archived && untouched)
        return Stand::Before;
    if (wasClosed && !s.closed && s.current.empty() && s.archive == all && balanced && s.setupState == 0
        && s.workingDate == store::dayNumber(QDate(2025, 2, 1)))
        return Stand::After;
    if (!wasClosed && s.closed && s.current == current && s.archive == archived && balanced
        && s.workingDate == store::dayNumber(QDate(2025, 1, 31)))
        return Stand::After;
    return Stand::Neither;
}

inline Stand standOf(const MoveState& s, bool wasClosed)
{
    return standOf(s, wasClosed, MoveProject::expectedBalances(wasClosed));
}

} // namespace kyo::test
