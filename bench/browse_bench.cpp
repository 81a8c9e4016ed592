// Browsing a project whose archive holds a million vouchers, with the very
// classes the voucher window uses: View archive in Table view, moving to the
// last record, paging and painting the grid, sorting by every column, Find
// on every column, a filter that selects about 1 % of the vouchers, and the
// memory the browse result holds beyond the files.
#include "Measure.h"

#include "core/AppState.h"
#include "currency/Currencies.h"
#include "engine/DbfFile.h"
#include "engine/Query.h"
#include "filter/FilterCheck.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"
#include "vouchers/VoucherBrowse.h"
#include "vouchers/VoucherPrinting.h"
#include "vouchers/VoucherPrintout.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <vector>

using namespace kyo;
using namespace kyo::store::VoucherField;

namespace
{

double seconds(const std::function<void()>& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.nsecsElapsed() / 1e9;
}

const char* verdict(double value, double goal)
{
    return value <= goal ? "PASS" : "MISS";
}

// SQLite's own sorter on the same key: the field's values of every live
// record in an in-memory table whose rowid is the record number, sorted
// with the record numbers stepped through as the result's rows. Best of
// three.
double nativeSort(const QString& table, const QString& field)
{
    auto file = engine::DbfFile::open(table);
    const int index = file->fieldIndex(field);
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    const bool text = file->fields()[static_cast<size_t>(index)].type == 'C';
    sqlite3_exec(db, text ? "CREATE TABLE t(k TEXT)" : "CREATE TABLE t(k)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(rowid, k) VALUES (?1, ?2)", -1, &insert, nullptr);
    const std::uint32_t count = file->recordCount();
    std::vector<char> records(static_cast<size_t>(file->recordLength()) * 4096);
    for (std::uint32_t first = 0; first < count;) {
        const std::uint32_t got = file->readRecords(first, std::min<std::uint32_t>(4096, count - first), records.data());
        for (std::uint32_t i = 0; i < got; ++i) {
            const char* record = records.data() + static_cast<size_t>(i) * static_cast<size_t>(file->recordLength());
            if (*record == '*')
                continue;
            const engine::Value v = file->value(record, index);
            sqlite3_bind_int64(insert, 1, first + i);
            if (v.isNull())
                sqlite3_bind_null(insert, 2);
            else if (v.isDate())
                sqlite3_bind_int64(insert, 2, v.toDate().toJulianDay());
            else if (text)
                sqlite3_bind_text(insert, 2, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_double(insert, 2, v.toDouble());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        first += got;
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        best = std::min(best, seconds([&] {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT rowid FROM t ORDER BY k", -1, &s, nullptr);
            long long sum = 0;
            while (sqlite3_step(s) == SQLITE_ROW)
                sum += sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            if (sum < 0)
                std::printf("?");
        }));
    }
    sqlite3_close(db);
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int vouchers = 1000000;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--vouchers")
            vouchers = std::atoi(argv[i + 1]);
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QTemporaryDir root;
    const QString project = root.path() + QStringLiteral("/p/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    std::printf("writing a sample project of %d vouchers ...\n", vouchers);
    const int archived = sample::writeSampleProject(project, options).archivedVouchers;

    app::AppState app;
    app.programFolder = programFolder;
    app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
    app.today = QDate::currentDate();
    QFile ini(app.settingsFile);
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QByteArray("[Prjs]\r\nBench=") + project.toUtf8() + "\r\n");
    ini.close();
    platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    currency::Currencies currencies(dm.TblCur, session.header.currency);
    session.hooks.loadCurrencies = [&] {
        currencies.LoadCurList();
        return currencies.StartDate;
    };
    app.projectName = QStringLiteral("Bench");
    app.userLevel = 14;
    app.loggedInUser = 1;
    if (!session.OpenProject())
        return 1;
    vouchers::PdfPrintService pdf(root.path() + QStringLiteral("/pdf/"));
    vouchers::VoucherPrinting printing({app, dm, session, currencies, dialogs, pdf});
    vouchers::VoucherBrowse browse(app, dm, session, dialogs, printing);
    engine::Query& q = browse.query();
    std::printf("archive: %d vouchers\n\n", archived);

    // View archive, Table view, sorted by the voucher number
    browse.reset(vouchers::TableChoice::Archive);
    bench::Memory::resetPeak();
    const long long before = bench::Memory::resident();
    const double open = seconds([&] { browse.setup(true); });
    const double bytesPerVoucher = double(bench::Memory::peak() - before) / std::max(1, browse.count());
    std::printf("View archive in Table view:        %8.3f s   (goal 0.3 s)    %s\n", open, verdict(open, 0.3));
    std::printf("memory beyond the files:           %8.1f bytes a voucher (goal 16) %s\n", bytesPerVoucher,
        verdict(bytesPerVoucher, 16));

    const double last = seconds([&] { q.last(); });
    double pageDown = seconds([&] {
        q.first();
        for (int i = 0; i < 1000; ++i)
            q.next();
    }) / 1000;
    // a screen of 30 rows painted at random places of the result, as the grid reads them
    std::mt19937 random(1);
    const double screen = seconds([&] {
                              for (int s = 0; s < 100; ++s) {
                                  const int top = static_cast<int>(random() % static_cast<unsigned>(browse.count() - 30));
                                  for (int r = 0; r < 30; ++r)
                                      q.peekRecord(engine::Bookmark {top + r});
                              }
                          })
        / 100;
    std::printf("move to the last record:           %8.6f s\n", last);
    std::printf("Page Down (one record):            %8.6f s\n", pageDown);
    std::printf("one screen of 30 rows painted:     %8.6f s   (instant: well under 0.05 s) %s\n", screen,
        verdict(screen, 0.05));

    // sorting by every column: the voucher in hand is found again each time
    q.last();
    browse.takeCurrent();
    double worstSort = 0;
    QString worstSortField;
    QString eachSort;
    for (const engine::FieldDef& field : store::voucherLayout()) {
        browse.setSortField(field.name);
        const double t = seconds([&] { browse.setup(true); });
        eachSort += QStringLiteral(" %1 %2").arg(field.name).arg(t, 0, 'f', 2);
        if (t > worstSort) {
            worstSort = t;
            worstSortField = field.name;
        }
    }
    std::printf("sort, slowest of the 20 columns:   %8.3f s   (%s; goal 0.5 s) %s\n", worstSort,
        qPrintable(worstSortField), verdict(worstSort, 0.5));
    std::printf("   each:%s\n", qPrintable(eachSort));
    const QString archive = project + QStringLiteral("KyoVob.dbf");
    for (const QString& field : { worstSortField, QStringLiteral("VOUDES") })
        std::printf("   SQLite's sorter on %s:           %8.3f s\n", qPrintable(field), nativeSort(archive, field));

    // Find on every column, of the value of the last voucher (the whole result is walked)
    browse.setSortField(QStringLiteral("VOUNUM"));
    browse.setup(true);
    q.last();
    const std::vector<engine::Value> target = q.peekRecord(engine::Bookmark {browse.count() - 1});
    double worstFind = 0;
    QString worstFindField;
    for (int column = 0; column < Count; ++column) {
        browse.setFindColumn(column);
        QString typed = target[static_cast<size_t>(column)].toString().trimmed();
        if (column == VOUDAT || column == VOUVAL)
            typed = target[static_cast<size_t>(column)].toDate().toString(app.dateFormats.shortFormat);
        if (typed.isEmpty())
            continue;
        q.first();
        const double t = seconds([&] { browse.find(typed); });
        if (t > worstFind) {
            worstFind = t;
            worstFindField = store::voucherLayout()[static_cast<size_t>(column)].name;
        }
    }
    // a text no voucher has: Find walks every voucher and stays put
    browse.setFindColumn(VOUDES);
    const double miss = seconds([&] { browse.find(QStringLiteral("no such description")); });
    std::printf("Find of a text nobody has:         %8.3f s   (every voucher read; goal 0.5 s) %s\n", miss,
        verdict(miss, 0.5));
    std::printf("Find, slowest of the 20 columns:   %8.3f s   (%s; goal 0.5 s) %s\n", worstFind,
        qPrintable(worstFindField), verdict(worstFind, 0.5));

    // a filter on the amount that lets about 1 % through
    std::vector<double> amounts;
    for (q.first(); !q.eof(); q.next())
        amounts.push_back(q.value(VOUAMT).toDouble());
    std::nth_element(amounts.begin(), amounts.begin() + amounts.size() * 99 / 100, amounts.end());
    const QString filter = QStringLiteral("VOUAMT > %1").arg(amounts[amounts.size() * 99 / 100], 0, 'f', 2);
    const double check
        = seconds([&] { filter::filterIsValid(project + QStringLiteral("KyoVob.dbf"), filter); });
    browse.setFilter(filter);
    const double filtered = seconds([&] { browse.setup(true); });
    std::printf("filter check (prepared, not run):  %8.6f s\n", check);
    std::printf("filter of %5.2f %% applied:         %8.3f s   (goal 0.5 s) %s\n",
        100.0 * browse.count() / std::max(1, archived), filtered, verdict(filtered, 0.5));
    browse.close();
    session.CloseProject();
    return 0;
}
