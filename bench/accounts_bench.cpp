// accounts_bench: figures of the chart of accounts.
//   (a) opening the series editor on a series of 5,000 accounts: the working
//       copy made and sorted by code, the budget totals, and the grid's rows
//       read (the goal: well under a second);
//   (b) sorting that series by description with the current account kept;
//   (c) OK on a chart of 20,000 accounts: the tree check of the series, the
//       merge of the copy with the other four series and the one atomic file
//       replacement, beside a plain copy of the same file (the goal: under a
//       second).
// Each runs once to warm up, then three times; the best run counts.
//
//   ninja -C build accounts_bench && build/bin/accounts_bench [--accounts N] [--series0 N]
#include "Measure.h"

#include "accounts/SeriesEditor.h"
#include "core/AppState.h"
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "support/ScriptedDialogs.h"
#include "platform/TableModel.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TableLayouts.h"
#include "tools/sample/Rng.h"
#include "tools/sample/SampleProject.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

using namespace kyo;

namespace
{

const char* const kWords[] = { "Rent", "Travel", "Office", "Grant", "Bank", "Salary", "Energy", "Phone", "Post",
    "Print", "Repair", "Fees", "Audit", "Books", "Food", "Water", "Legal", "Media", "Tools", "Cars" };

// perSeries[s] accounts in series s: per series a system account and ten-way
// trees of income, transfer and expense accounts, up to five levels deep,
// with budgets on some of them.
void writeChart(const QString& path, const std::array<int, 5>& perSeries)
{
    using namespace store::AccountField;
    sample::Rng rng(7);
    engine::DbfFile::create(path, store::accountLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    std::vector<char> batch;
    for (int s = 0; s < 5; ++s) {
        const QString series = QString::number(s);
        for (int i = 0; i < perSeries[static_cast<size_t>(s)]; ++i) {
            file->blankRecord(record.data());
            const char type = i == 0 ? 'S' : "ITE"[(i - 1) % 3];
            const int inType = (i - 1) / 3; // position among the accounts of that type
            file->setValue(record.data(), ACCSER, engine::Value(series));
            file->setValue(record.data(), ACCTYP, engine::Value(QString(QLatin1Char(type))));
            if (i == 0) {
                file->setValue(record.data(), ACCCOD, engine::Value(QStringLiteral("000000")));
            } else {
                file->setValue(record.data(), ACCCOD,
                    engine::Value(
                        QString(QLatin1Char(type)) + QStringLiteral("%1").arg(inType, 5, 10, QLatin1Char('0'))));
                if (inType > 0)
                    file->setValue(record.data(), ACCSUB,
                        engine::Value(QString(QLatin1Char(type))
                            + QStringLiteral("%1").arg((inType - 1) / 10, 5, 10, QLatin1Char('0'))));
            }
            file->setValue(record.data(), ACCLEV, engine::Value(0));
            const QString description = QString::fromLatin1(kWords[rng.below(20)]) + QLatin1Char(' ')
                + QString::fromLatin1(kWords[rng.below(20)]) + QLatin1Char(' ') + QString::number(i);
            file->setValue(record.data(), ACCDES, engine::Value(description.left(20)));
            file->setValue(record.data(), ACCCUR, engine::Value(QStringLiteral("EUR")));
            if (type != 'T' && type != 'S' && rng.chance(0.3))
                file->setValue(record.data(), ACCBUD, engine::Value(static_cast<double>(rng.below(100000))));
            file->setValue(record.data(), ACCHSB, engine::Value(false));
            batch.insert(batch.end(), record.begin(), record.end());
        }
    }
    file->append(batch.data(), static_cast<std::uint32_t>(batch.size() / record.size()));
}

int argument(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int total = argument(argc, argv, "--accounts", 20000);
    const int series0 = argument(argc, argv, "--series0", 5000);
    const int others = std::max(1, (total - series0) / 4);
    const std::array<int, 5> perSeries { series0, others, others, others, total - series0 - 3 * others };

    QTemporaryDir root;
    const QString project = root.path() + QStringLiteral("/Bench/");
    sample::SampleOptions options;
    options.vouchers = 2000;
    sample::writeSampleProject(project, options);
    writeChart(project + QStringLiteral("KyoAcc.dbf"), perSeries);

    app::AppState app;
    app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
    app.today = QDate(2026, 12, 24);
    {
        QFile ini(app.settingsFile);
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write(QByteArray("[Prjs]\r\nBench=") + project.toUtf8() + "\r\n");
    }
    platform::ScriptedDialogs dialogs;
    dialogs.acceptPlainBoxes(true);
    platform::ScriptedTones tones;
    store::TDM1 dm(app, dialogs);
    store::ProjectSession session(app, dm, dialogs);
    app.projectName = QStringLiteral("Bench");
    app.userLevel = 14;
    if (!session.OpenProject()) {
        std::fprintf(
            stderr, "the project did not open: %s\n", qPrintable(dialogs.messageTexts().join(QLatin1Char('|'))));
        return 1;
    }
    accounts::SeriesEditor editor({ dm, session, dialogs, tones });
    platform::TableModel model(
        dm.dsAc1, { { QStringLiteral("ACCCOD"), QStringLiteral("Account "), {}, {}, {}, {}, false, 0, 0 } });

    std::printf("chart: %d accounts, series 0: %d\n", total, series0);

    const double open = bench::bestOf(
        3,
        [&] {
            accounts::ReopenAccountsExclusive(dm);
            editor.open(0);
            model.reload();
        },
        [&] { editor.close(); });
    std::printf("(a) open the editor on %d accounts, rows read: %8.1f ms  (goal: well under 1000 ms)\n",
        model.rowCount(), open * 1000.0);

    dm.TblAc1.locate(QStringLiteral("ACCCOD"), { engine::Value(QStringLiteral("E00777")) });
    bool toggle = false;
    const double sort = bench::bestOf(3, [&] {
        toggle = !toggle;
        editor.sortBy(toggle ? QStringLiteral("ACCDES") : QStringLiteral("ACCCOD"));
        model.reload();
    });
    const bool kept = dm.TblAc1.value(store::AccountField::ACCCOD).toString().trimmed() == QLatin1String("E00777");
    std::printf("(b) sort %d accounts by a column title:            %8.1f ms  (current account kept: %s)\n",
        model.rowCount(), sort * 1000.0, kept ? "yes" : "NO");

    const QString accounts = project + QStringLiteral("KyoAcc.dbf");
    int result = 0;
    const double ok = bench::bestOf(
        3, [&] { result = static_cast<int>(editor.accept()); },
        [&] {
            editor.close();
            accounts::ReopenAccountsExclusive(dm);
            editor.open(0);
            editor.markChanged();
        });
    const double copy
        = bench::bestOf(3, [&] { engine::AtomicFile::copy(accounts, project + QStringLiteral("NixCopy.dbf")); });
    std::printf("(c) OK: check and merge a chart of %d accounts:    %8.1f ms  (goal: under 1000 ms; result %d)\n",
        total, ok * 1000.0, result);
    std::printf("    reference: an atomic copy of the same file:      %8.1f ms\n", copy * 1000.0);
    editor.close();
    session.CloseProject();
    return 0;
}
