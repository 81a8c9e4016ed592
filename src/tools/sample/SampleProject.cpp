#include "tools/sample/SampleProject.h"

#include "definition/ReportDefinition.h"
#include "engine/CodePage.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FieldCodec.h"
#include "engine/FolderPath.h"
#include "engine/Table.h"
#include "store/AccountTree.h"
#include "store/ProjectFiles.h"
#include "store/StoreHelpers.h"
#include "store/TableLayouts.h"
#include "store/TemplateWriter.h"
#include "tools/sample/Rng.h"
#include "tools/sample/SampleData.h"
#include "tools/sample/SampleVouchers.h"
#include "users/UserEntry.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kyo::sample
{

namespace
{

using namespace kyo::store;

constexpr int kMonthsPerPeriod = 3;
constexpr int kMaxVouchers = 20'000'000;
constexpr int kMaxClosedPeriods = 40;

QDate quarterStart(QDate d)
{
    return QDate(d.year(), ((d.month() - 1) / kMonthsPerPeriod) * kMonthsPerPeriod + 1, 1);
}

QString dayNumber(QDate d)
{
    return QString::number(QDate(1899, 12, 30).daysTo(d));
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void createTable(const QString& path, const engine::FieldList& fields)
{
    engine::DbfFile::create(path, fields);
}

RateTable makeRates(QDate start, QDate lastRateDay, Rng& rng)
{
    RateTable rates;
    for (const CurrencyEntry& c : sampleCurrencies()) {
        std::vector<RateRow> rows;
        double rate = c.rate;
        rows.push_back({ start, rate });
        if (c.volatility > 0) {
            for (QDate d = start.addMonths(1); d <= lastRateDay; d = d.addMonths(1)) {
                rate *= 1.0 + c.volatility * (2.0 * rng.unit() - 1.0);
                // the value as the rate column keeps it
                rate = std::round(rate * 1e10) / 1e10;
                rows.push_back({ d, rate });
            }
        }
        rates.push_back(std::move(rows));
    }
    return rates;
}

void writeCurrencies(const QString& folder, const RateTable& rates)
{
    const QString path = folder + projectFileName(ProjectFile::Currencies);
    createTable(path, currencyLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    RecordWriter out(*file);
    const auto& currencies = sampleCurrencies();
    for (size_t c = 0; c < currencies.size(); ++c) {
        for (const RateRow& row : rates[c]) {
            char* r = out.add();
            using namespace CurrencyField;
            out.text(r, CURNAM, currencies[c].code);
            out.number(r, CURDEC, currencies[c].decimals);
            out.date(r, CURDAT, row.date);
            out.number(r, CURRAT, row.rate);
        }
    }
    out.flush();
}

void writeAccounts(const QString& folder, const std::vector<SampleAccount>& accounts)
{
    const QString path = folder + projectFileName(ProjectFile::Accounts);
    createTable(path, accountLayout());
    {
        auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
        RecordWriter out(*file);
        for (const SampleAccount& a : accounts) {
            char* r = out.add();
            using namespace AccountField;
            out.text(r, ACCSER, QByteArray(1, static_cast<char>('0' + a.series)));
            out.text(r, ACCTYP, QByteArray(1, a.type));
            if (a.quickKey)
                out.text(r, ACCQCK, QByteArray(1, a.quickKey));
            out.text(r, ACCCOD, a.code);
            out.text(r, ACCSUB, a.parent);
            out.number(r, ACCLEV, 0);
            out.text(r, ACCDES, a.name);
            out.text(r, ACCCUR, a.currency);
            if (a.budget != 0)
                out.number(r, ACCBUD, a.budget);
            out.number(r, ACCPER, 0);
            out.number(r, ACCBAL, a.balance);
            out.logical(r, ACCHSB, false);
        }
        out.flush();
    }
    // levels and the has-subaccounts flags come from the tree check itself
    engine::Table table(QStringLiteral("TblAc2"));
    table.setFolder(folder);
    table.setFileName(projectFileName(ProjectFile::Accounts));
    table.open();
    ProjectState state;
    const int fault = CheckAccountTree(table, state, -1, false, {});
    table.close();
    if (fault != TreeFault::None)
        throw engine::EngineError(
            QStringLiteral("the sample chart of accounts is not a sound tree (fault %1)").arg(fault), path);
}

void writePayers(const QString& folder)
{
    const QString path = folder + projectFileName(ProjectFile::Payers);
    createTable(path, payerLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    RecordWriter out(*file);
    // as the list window leaves the table: payers by code, then descriptions by code
    auto write = [&](char series, std::vector<ListEntry> list) {
        std::sort(list.begin(), list.end(),
            [](const ListEntry& a, const ListEntry& b) { return QByteArray(a.code) < QByteArray(b.code); });
        for (const ListEntry& p : list) {
            char* r = out.add();
            using namespace PayerField;
            out.text(r, PYRSER, QByteArray(1, series));
            out.text(r, PYRCOD, p.code);
            out.text(r, PYRDES, QString::fromUtf8(p.text));
        }
    };
    write('P', samplePayers());
    write('D', sampleDescriptions());
    out.flush();
}

// A report definition as a row stores it: family; option, vertical and
// horizontal series, the three types and the two levels as eight flags;
// currency, currency mode, date kind, period, save letter, the side texts.
QString definition(QChar family, const char* flags, const char* currency, QChar mode, QChar dateKind, QDate from,
    QDate until, QChar letter, const QString& vertical, const QString& horizontal = {}, bool separator = false)
{
    definition::ReportDefinition d;
    d.family = family;
    d.option = QLatin1Char(flags[0]);
    d.vertical = QLatin1Char(flags[1]);
    d.horizontal = QLatin1Char(flags[2]);
    d.income = QLatin1Char(flags[3]);
    d.transfer = QLatin1Char(flags[4]);
    d.expense = QLatin1Char(flags[5]);
    d.verticalLevel = QLatin1Char(flags[6]);
    d.horizontalLevel = QLatin1Char(flags[7]);
    d.currency = QString::fromLatin1(currency);
    d.currencyMode = mode;
    d.period = definition::Period::of(dateKind, from, until);
    d.savedUnder = letter;
    d.setSides(vertical, horizontal, separator);
    return d.stored();
}

void writePredefinedReports(const QString& folder, QDate from, QDate until)
{
    const QString path = folder + projectFileName(ProjectFile::PredefinedReports);
    createTable(path, predefinedReportLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    RecordWriter out(*file);
    const QChar tag(0xBB);
    // a tag-list entry: the tag, the series digit and the padded account code
    auto entry = [&](const char* seriesAndCode) -> QString {
        return tag + QLatin1Char(seriesAndCode[0]) + PadRight(QString::fromLatin1(seriesAndCode + 1), 6);
    };
    struct Report {
        QChar letter;
        const char* name;
        QString definition;
    };
    const QChar C = QLatin1Char('C'), T = QLatin1Char('T'), S = QLatin1Char('S'), A = QLatin1Char('A');
    const std::vector<Report> reports = {
        { QLatin1Char('A'), "Summary main series",
            definition(QLatin1Char('S'), "10010129", "EUR", C, C, from, until, QLatin1Char('A'), {}) },
        { QLatin1Char('B'), "Bank books",
            definition(QLatin1Char('B'), "00001000", "EUR", A, T, from, until, QLatin1Char('B'),
                QStringLiteral("@TAG") + entry("01110") + entry("01510")) },
        { QLatin1Char('C'), "Projects by centre",
            definition(QLatin1Char('C'), "11300122", "EUR", C, T, from, until, QLatin1Char('C'), {}, {}, true) },
        { QLatin1Char('D'), "Vouchers by date",
            definition(
                QLatin1Char('V'), "0B@10100", "EUR", S, T, from, until, QLatin1Char('D'), QStringLiteral("abcdefht")) },
        { QLatin1Char('E'), "Balances",
            definition(QLatin1Char('L'), "00011129", "EUR", C, T, from, until, QLatin1Char('E'), {}) },
        { QLatin1Char('F'), "Expenses by project",
            definition(QLatin1Char('S'), "01000119", "EUR", C, T, from, until, QLatin1Char('F'),
                QStringLiteral("AccTyp = 'E'")) },
        { QLatin1Char('P'), "Quarterly batch",
            definition(
                QLatin1Char('P'), "10000000", "EUR", C, C, from, until, QLatin1Char('P'), QStringLiteral("AE")) },
    };
    for (const Report& report : reports) {
        // a definition longer than a row continues in rows of the lower-case key
        QString rest = report.definition;
        bool firstRow = true;
        while (!rest.isEmpty()) {
            char* r = out.add();
            using namespace PredefinedReportField;
            const QChar key = firstRow ? report.letter : report.letter.toLower();
            out.text(r, PRELET, QString(key));
            out.text(r, PREDES, QString::fromLatin1(report.name));
            out.text(r, PRERPT, rest.left(200));
            rest = rest.mid(200);
            firstRow = false;
        }
    }
    out.flush();
}

void writePrintQueue(const QString& folder, const std::vector<QString>& queued)
{
    const QString path = folder + projectFileName(ProjectFile::PrintQueue);
    createTable(path, printQueueLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    RecordWriter out(*file);
    for (const QString& number : queued) {
        char* r = out.add();
        using namespace PrintQueueField;
        out.text(r, VOUNUM, number);
        out.text(r, VPRCM1, QStringLiteral("Please sign and file with the receipt"));
    }
    out.flush();
}

void writeHeader(const QString& folder, const SampleOptions& options, QDate start, QDate workingDate)
{
    const QString title = QStringLiteral("KYO SAMPLE PROJECT");
    IniEntries e;
    auto add = [&](const QString& key, const QString& value) { e.emplace_back(key, value); };
    add(QStringLiteral("h_Clos"), QStringLiteral("0"));
    add(QStringLiteral("h_Proj"), title);
    const auto& series = sampleSeries();
    for (int s = 0; s < kSeriesCount; ++s)
        add(QStringLiteral("h_Cod%1").arg(s),
            quoted(QString::fromLatin1(series[static_cast<size_t>(s)].matchCode)
                + QString::fromLatin1(series[static_cast<size_t>(s)].name)));
    const bool withUser = !options.userName.isEmpty();
    for (int slot = 1; slot <= 5; ++slot) {
        QString value;
        // the stored (Argon2id) form: the older code would give a second
        // password that opens the slot to anyone who searches for one
        if (slot == 1 && withUser) {
            const auto stored = users::storedEntry(options.userName, 5, options.password, title);
            if (!stored)
                throw kyo::engine::EngineError(QStringLiteral("the sample user's password cannot be hashed (out of memory)"));
            value = *stored;
        }
        add(QStringLiteral("h_Pas%1").arg(slot), value);
    }
    add(QStringLiteral("h_Conf"), QStringLiteral("TNLXma"));
    add(QStringLiteral("h_Cur"), QString::fromLatin1(sampleCurrencies().front().code));
    add(QStringLiteral("h_Date"), dayNumber(workingDate));
    add(QStringLiteral("h_DBud"), dayNumber(start.addDays(1024)));
    add(QStringLiteral("h_Fosc"), QStringLiteral("KYO-SAMPLE"));
    add(QStringLiteral("h_Peri"), QString::number(kMonthsPerPeriod));
    // without a user the first opening asks for the first users
    add(QStringLiteral("h_Niew"), withUser ? QStringLiteral("1") : QStringLiteral("2"));
    writeHeaderFile(folder + QString::fromLatin1(kHeaderFile), e);
}

} // namespace

SampleSummary writeSampleProject(const QString& folderPath, const SampleOptions& options)
{
    if (options.vouchers < 0 || options.vouchers > kMaxVouchers)
        throw std::invalid_argument("the number of vouchers must be between 0 and 20000000");
    if (options.closedPeriods < 0 || options.closedPeriods > kMaxClosedPeriods)
        throw std::invalid_argument("the number of closed periods must be between 0 and 40");
    if (!options.startDate.isValid() || options.startDate.year() < 1901 || options.startDate.year() > 2900)
        throw std::invalid_argument("the starting date is not valid");
    if (!options.userName.isEmpty() && (options.password.isEmpty() || options.userName.trimmed().size() > 15))
        throw std::invalid_argument("a user needs a name of at most 15 characters and a password");

    // refused before anything is written: more vouchers than the periods' numbers allow
    sharePeriods(options.vouchers, options.closedPeriods);

    const QString folder = engine::FolderPath::withSlash(QDir(folderPath).absolutePath());
    if (!QDir().mkpath(folder))
        throw engine::EngineError(QStringLiteral("cannot create the project folder"), folder);

    Rng rng(options.seed);
    SampleSummary summary;
    summary.startDate = quarterStart(options.startDate);
    summary.currentPeriodFirstDay = summary.startDate.addMonths(kMonthsPerPeriod * options.closedPeriods);
    summary.currentPeriodLastDay = summary.currentPeriodFirstDay.addMonths(kMonthsPerPeriod).addDays(-1);
    summary.workingDate
        = summary.currentPeriodFirstDay.addDays(summary.currentPeriodFirstDay.daysTo(summary.currentPeriodLastDay) / 2);
    // an open period that holds today is worked in up to today
    if (options.today.isValid() && options.today >= summary.currentPeriodFirstDay && options.today < summary.workingDate)
        summary.workingDate = options.today;

    const RateTable rates = makeRates(summary.startDate, summary.workingDate, rng);
    std::vector<SampleAccount> accounts = makeSampleAccounts();
    summary.accounts = static_cast<int>(accounts.size());

    VoucherPlan plan;
    plan.total = options.vouchers;
    plan.startDate = summary.startDate;
    plan.monthsPerPeriod = kMonthsPerPeriod;
    plan.closedPeriods = options.closedPeriods;
    plan.workingDate = summary.workingDate;
    plan.progress = options.progress;
    const VoucherResult vouchers = writeSampleVouchers(folder, plan, rates, accounts, rng);
    summary.archivedVouchers = vouchers.archived;
    summary.currentVouchers = vouchers.current;
    summary.cancelledVouchers = vouchers.cancelled;

    writeAccounts(folder, accounts);
    writeCurrencies(folder, rates);
    writePayers(folder);
    writePredefinedReports(folder, summary.currentPeriodFirstDay, summary.currentPeriodLastDay);
    writePrintQueue(folder, vouchers.queued);
    createTable(folder + projectFileName(ProjectFile::ImportHistory), importHistoryLayout());
    writeHeader(folder, options, summary.startDate, summary.workingDate);
    return summary;
}

} // namespace kyo::sample
