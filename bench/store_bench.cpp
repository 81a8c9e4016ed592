// store_bench: figures of the project store.
//   (a) the account-tree check of 5,000 accounts in five series, trees up to
//       nine levels deep, parents stored after their children as often as not;
//   (b) the sample project with 1,000,000 vouchers written by kyo-sample's
//       generator;
//   (c) the voucher-sequence check of that project's archive and current table.
// Each runs once to warm up, then three times; the best run counts.
//
//   ninja -C build store_bench && build/bin/store_bench [--vouchers N] [--accounts N]
#include "core/AppState.h"
#include "engine/AtomicFile.h"
#include "engine/DbfFile.h"
#include "engine/Table.h"
#include "support/ScriptedDialogs.h"
#include "store/AccountTree.h"
#include "store/ProjectState.h"
#include "store/TableLayouts.h"
#include "store/VoucherSequence.h"
#include "tools/sample/Rng.h"
#include "tools/sample/SampleProject.h"

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace kyo;

namespace
{

double seconds(const std::function<void()>& body, const std::function<void()>& prepare = {}, int runs = 3)
{
    double best = 1e300;
    for (int run = 0; run <= runs; ++run) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        body();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run > 0)
            best = std::min(best, elapsed);
    }
    return best;
}

// Accounts of five series: per series a few top accounts and below them a
// random tree at most nine levels deep, stored in shuffled order so the
// check climbs long chains of accounts whose level is not yet known.
void writeChart(const QString& path, int perSeries, std::uint64_t seed)
{
    sample::Rng rng(seed);
    struct Node {
        int series;
        QString code;
        QString parent;
        char type;
        int level;
        QString currency;
    };
    std::vector<Node> nodes;
    const char types[] = { 'I', 'T', 'E' };
    for (int s = 0; s < store::kSeriesCount; ++s) {
        const size_t first = nodes.size();
        nodes.push_back({ s, QStringLiteral("000000"), {}, 'S', 0, QStringLiteral("EUR") });
        for (int i = 1; i < perSeries; ++i) {
            const QString code = QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0'));
            if (i <= 6) {
                nodes.push_back({ s, code, {}, types[i % 3], 0, QStringLiteral("EUR") });
                continue;
            }
            // a parent among the accounts of this series made so far, above the deepest level
            const Node* parent = nullptr;
            while (!parent || parent->level >= store::kMaxAccountLevel || parent->type == 'S')
                parent = &nodes[first + static_cast<size_t>(rng.below(static_cast<int>(nodes.size() - first)))];
            const QString currency = parent->type == 'E' && rng.chance(0.1) ? QStringLiteral("USD") : parent->currency;
            nodes.push_back({ s, code, parent->code, parent->type, parent->level + 1, currency });
        }
    }
    for (size_t i = nodes.size(); i > 1; --i)
        std::swap(nodes[i - 1], nodes[static_cast<size_t>(rng.below(static_cast<int>(i)))]);

    engine::DbfFile::create(path, store::accountLayout());
    auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
    std::vector<char> records(nodes.size() * static_cast<size_t>(file->recordLength()));
    char* r = records.data();
    for (const Node& n : nodes) {
        using namespace store::AccountField;
        file->blankRecord(r);
        file->setValue(r, ACCSER, QString::number(n.series));
        file->setValue(r, ACCTYP, QString(QLatin1Char(n.type)));
        file->setValue(r, ACCCOD, n.code);
        file->setValue(r, ACCSUB, n.parent);
        file->setValue(r, ACCLEV, 0);
        file->setValue(r, ACCDES, QString(QStringLiteral("Account ") + n.code));
        file->setValue(r, ACCCUR, n.currency);
        if (rng.chance(0.3))
            file->setValue(r, ACCBUD, rng.chance(0.2) ? 0.0 : 1000.0);
        file->setValue(r, ACCHSB, false);
        r += file->recordLength();
    }
    file->append(records.data(), static_cast<std::uint32_t>(nodes.size()));
}

void line(const char* figure, const QString& what, double value, const char* unit, double goal, bool lowerIsBetter)
{
    const bool pass = lowerIsBetter ? value <= goal : value >= goal;
    std::printf("(%s) %-62s %10.3f %-3s goal %s %g %s  %s\n", figure, qPrintable(what), value, unit,
        lowerIsBetter ? "<=" : ">=", goal, unit, pass ? "PASS" : "MISS");
}

} // namespace

int main(int argc, char** argv)
{
    int vouchers = 1'000'000;
    int accounts = 5'000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--vouchers") == 0)
            vouchers = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--accounts") == 0)
            accounts = std::max(5, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "store_bench: no temporary folder\n");
        return 1;
    }
    const QString folder = dir.path() + QLatin1Char('/');

    // (a) the account-tree check, every run on a freshly written chart
    const QString chart = folder + QStringLiteral("chart.dbf");
    writeChart(chart, accounts / store::kSeriesCount, 42);
    int fault = -1;
    store::ProjectState state;
    engine::Table table(QStringLiteral("TblAc2"));
    table.setFolder(folder);
    table.setFileName(QStringLiteral("KyoAcc.dbf"));
    const double tree = seconds(
        [&] {
            table.open();
            fault = store::CheckAccountTree(table, state, -1, false, {});
            table.close();
        },
        [&] { engine::AtomicFile::copy(chart, folder + QStringLiteral("KyoAcc.dbf")); });
    if (fault != 0) {
        std::fprintf(stderr, "store_bench: the chart is not a sound tree (fault %d)\n", fault);
        return 1;
    }
    int deepest = 0;
    for (int depth : state.greatestDepth)
        deepest = std::max(deepest, depth);
    line("a",
        QStringLiteral("account-tree check, %1 accounts, 5 series, %2 levels deep").arg(accounts).arg(deepest + 1),
        tree, "s", 1.0, true);
    const double again = seconds([&] {
        table.open();
        store::CheckAccountTree(table, state, -1, false, {});
        table.close();
    });
    line("a", QStringLiteral("the same check again on the levelled chart"), again, "s", 1.0, true);

    // (b) the sample project
    const QString project = folder + QStringLiteral("sample/");
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    options.seed = 1;
    sample::SampleSummary summary;
    const double generate = seconds([&] { summary = sample::writeSampleProject(project, options); });
    line("b", QStringLiteral("sample project with %1 vouchers").arg(vouchers), generate, "s", 10.0, true);
    line("b", QStringLiteral("vouchers written a second"), vouchers / generate, "/s", 100000.0, false);

    // (c) the voucher-sequence check of the archive and the current vouchers
    engine::Table vou(QStringLiteral("TblVou"));
    const double sequence = seconds([&] {
        store::CheckVoucherSequence(vou, project, QStringLiteral("Vob"), state);
        store::CheckVoucherSequence(vou, project, QStringLiteral("Vou"), state);
    });
    line("c",
        QStringLiteral("voucher-sequence check, %1 archived and %2 current vouchers")
            .arg(summary.archivedVouchers)
            .arg(summary.currentVouchers),
        sequence, "s", 1.0, true);
    return 0;
}
