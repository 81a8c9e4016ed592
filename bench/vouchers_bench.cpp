// Saving a voucher into a project whose archive holds a million vouchers
// against an empty project: numbering reads only the last record of the
// current vouchers (or of the archive while they are empty) under the
// append lock, so both should cost the same few milliseconds.
#include "core/AppState.h"
#include "currency/Currencies.h"
#include "engine/DbfFile.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TDM2.h"
#include "store/TableLayouts.h"
#include "tools/sample/SampleProject.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherPrinting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kyo;
using namespace kyo::store::VoucherField;

namespace
{

struct Figures {
    int archived = 0;
    double openWindowMs = 0;
    double medianSaveMs = 0;
    double worstSaveMs = 0;
};

Figures measure(const QString& root, const QString& programFolder, int vouchers, int saves)
{
    Figures figures;
    const QString project = root + QStringLiteral("/p%1/").arg(vouchers);
    sample::SampleOptions options;
    options.vouchers = vouchers;
    // a period holds fewer than 100,000 vouchers: more are spread over more closed periods
    options.closedPeriods = std::max(options.closedPeriods, (vouchers + 99999) / 100000);
    figures.archived = sample::writeSampleProject(project, options).archivedVouchers;
    // the first voucher's accounts are valid bookings of the sample chart
    auto current = engine::DbfFile::open(project + QStringLiteral("KyoVou.dbf"));
    std::vector<char> record(static_cast<size_t>(current->recordLength()));
    std::vector<engine::Value> accounts;
    QString currency;
    if (current->recordCount() > 0) {
        current->readRecord(0, record.data());
        for (int f = VOUA0D; f <= VOUA4C; ++f)
            accounts.push_back(current->value(record.data(), f));
        currency = current->value(record.data(), VOUCUR).toString().trimmed();
    }
    current.reset();

    app::AppState app;
    app.programFolder = programFolder;
    app.settingsFile = root + QStringLiteral("/Kyo%1.ini").arg(vouchers);
    app.today = QDate::currentDate();
    QFile ini(app.settingsFile);
    if (!ini.open(QIODevice::WriteOnly))
        return figures;
    ini.write(QByteArray("[Prjs]\r\nBench=") + project.toUtf8() + "\r\n");
    ini.close();
    platform::ScriptedDialogs dialogs;
    platform::ScriptedTones tones;
    dialogs.acceptPlainBoxes(true);
    store::TDM1 dm(app, dialogs);
    store::TDM2 dm2;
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
        return figures;
    session.header.preferences = QStringLiteral("tNLXma"); // one save, no re-entry
    vouchers::PdfPrintService pdf(root + QStringLiteral("/pdf/"));
    vouchers::VoucherPrinting printing({app, dm, session, currencies, dialogs, pdf});
    vouchers::VoucherEntry entry({app, dm, dm2, session, currencies, tones, printing});

    QElapsedTimer timer;
    timer.start();
    entry.open(vouchers::Mode::New);
    figures.openWindowMs = timer.nsecsElapsed() / 1e6;
    entry.setPrintChoice(vouchers::PrintChoice::Never);

    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        entry.setValue(VOUDAT, engine::Value(session.period.firstDay));
        entry.setValue(VOUAMT, engine::Value(10.0 + i));
        if (!currency.isEmpty())
            entry.setValue(VOUCUR, engine::Value(currency));
        for (size_t a = 0; a < accounts.size(); ++a)
            entry.setValue(VOUA0D + static_cast<int>(a), accounts[a]);
        timer.restart();
        const auto outcome = entry.save();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (outcome != vouchers::VoucherEntry::SaveOutcome::Saved) {
            std::fprintf(stderr, "save refused: %s\n", qPrintable(entry.statusMessage()));
            break;
        }
    }
    entry.close();
    session.CloseProject();
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        figures.medianSaveMs = times[times.size() / 2];
        figures.worstSaveMs = times.back();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QTemporaryDir root;
    constexpr int kSaves = 200;
    std::printf("vouchers_bench: %d saves each (checks, numbering under the append lock, post)\n", kSaves);
    for (int vouchers : {10, 1250000}) {
        const Figures f = measure(root.path(), programFolder, vouchers, kSaves);
        std::printf("  archive %8d vouchers: window open %7.2f ms, save median %6.3f ms, worst %6.3f ms\n",
            f.archived, f.openWindowMs, f.medianSaveMs, f.worstSaveMs);
    }
    std::printf("goal: the same few milliseconds per save for both; window open well under 300 ms\n");
    return 0;
}
