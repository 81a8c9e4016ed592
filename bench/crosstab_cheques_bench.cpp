// The crosstab and the cheques reports over 25,000, 50,000 and 100,000
// vouchers: a crosstab of 200 x 200 expense accounts (a third level of
// accounts rolled up into the second) and the cheques of one bank account
// that every voucher books. Each run is the whole report: the period's
// vouchers selected, the lines written, the pages laid out; only the
// drawing of the pages is left out. Not a test: it prints figures and goals.
#include "core/AppState.h"
#include "currency/Currencies.h"
#include "engine/Table.h"
#include "core/Dialogs.h"
#include "reportengine/PreparedReport.h"
#include "reports/ReportBuilders.h"
#include "ReportServices.h"
#include "reports/ReportRun.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "tools/sample/SampleProject.h"

#include "Measure.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

using namespace kyo;

namespace {

// Every question takes its first answer; nothing is shown.
class QuietDialogs : public platform::Dialogs {
public:
    platform::Answer message(const platform::MessageRequest& request) override
    {
        if (request.kind == platform::MessageKind::Error)
            std::fprintf(stderr, "error: %s\n", qPrintable(request.text));
        return platform::answersOf(request.buttons).front();
    }
    std::optional<QString> saveFile(const platform::FileRequest&) override { return std::nullopt; }
    std::optional<QString> openFile(const platform::FileRequest&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const platform::FolderRequest&) override { return std::nullopt; }
    std::optional<QString> promptText(const platform::TextRequest&) override { return std::nullopt; }
};

struct CountingOutput : reports::ReportOutput {
    int pages = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        pages = prepared.pageCount();
        return true;
    }
};

// 300 expense accounts in each of series 0 and 1: 10 at the top, 40 below
// them, 150 on the second level and 100 on the third, under the first 100
// of the second. Vouchers book the second and third levels.
QStringList addAccounts(const QString& folder, QChar series, QChar letter)
{
    engine::Table acc;
    acc.setFolder(folder);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    auto code = [&](int n) -> QString { return QString(letter) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); };
    QStringList booked;
    auto add = [&](int n, const QString& sub, int level) {
        acc.appendRecord({ engine::Value(QString(series)), engine::Value("E"), engine::Value(""), engine::Value(code(n)),
            engine::Value(sub), engine::Value(level), engine::Value(QStringLiteral("Account %1").arg(code(n))),
            engine::Value("EUR") });
    };
    for (int n = 0; n < 10; ++n)
        add(n, QString(), 0);
    for (int n = 10; n < 50; ++n)
        add(n, code(n % 10), 1);
    for (int n = 50; n < 200; ++n) {
        add(n, code(10 + n % 40), 2);
        booked << code(n);
    }
    for (int n = 200; n < 300; ++n) {
        add(n, code(50 + n % 100), 3);
        booked << code(n);
    }
    return booked;
}

// Vouchers of 2030, each on the bank account 1110 of the sample chart:
// payments credit it under a cheque number, deposits debit it; the other
// side books the expense accounts of series 0 and 1.
void addVouchers(const QString& folder, int count, const QStringList& series0, const QStringList& series1)
{
    engine::Table vou;
    vou.setFolder(folder);
    vou.setFileName(QStringLiteral("KyoVou.dbf"));
    vou.open();
    std::mt19937 rng(7);
    const engine::Value none("000000");
    for (int i = 0; i < count; ++i) {
        std::vector<engine::Value> v(20, none);
        const QDate date = QDate(2030, 1, 1).addDays(int(rng() % 365));
        v[0] = engine::Value(QStringLiteral("%1").arg(i % 100000, 5, 10, QLatin1Char('0')));
        v[1] = engine::Value(date);
        v[2] = engine::Value("EUR");
        v[3] = engine::Value(double(rng() % 500000) / 100.0 + 1);
        v[4] = engine::Value("Payee");
        v[5] = engine::Value("Bench");
        const engine::Value expense0(series0.at(int(rng() % series0.size())));
        const engine::Value expense1(series1.at(int(rng() % series1.size())));
        const engine::Value reference(QStringLiteral("C%1").arg(rng() % 30000, 6, 10, QLatin1Char('0')));
        const bool payment = rng() % 4 != 0;
        v[6] = payment ? engine::Value() : reference;
        v[7] = payment ? reference : engine::Value();
        // payments from the bank to expense, deposits back from expense
        v[8] = payment ? engine::Value("1110") : expense0;
        v[9] = payment ? expense0 : engine::Value("1110");
        v[10] = payment ? none : expense1;
        v[11] = payment ? expense1 : none;
        v[18] = engine::Value(date);
        v[19] = engine::Value(1);
        vou.appendRecord(v);
    }
}

struct Figures {
    double crosstab = 0, cheques = 0;
    int crosstabPages = 0, chequesPages = 0;
};

Figures measure(const QString& root, const QString& programFolder, int vouchers, int runs)
{
    Figures figures;
    const QString project = root + QStringLiteral("/p%1/").arg(vouchers);
    sample::SampleOptions options;
    options.vouchers = 0;
    sample::writeSampleProject(project, options);
    const QStringList s0 = addAccounts(project, QLatin1Char('0'), QLatin1Char('X'));
    const QStringList s1 = addAccounts(project, QLatin1Char('1'), QLatin1Char('Y'));
    addVouchers(project, vouchers, s0, s1);

    app::AppState app;
    app.programFolder = programFolder;
    app.settingsFile = root + QStringLiteral("/Kyo%1.ini").arg(vouchers);
    app.today = QDate(2030, 12, 31);
    QFile ini(app.settingsFile);
    if (!ini.open(QIODevice::WriteOnly))
        return figures;
    ini.write(QByteArray("[Prjs]\r\nBench=") + project.toUtf8() + "\r\n");
    ini.close();
    QuietDialogs dialogs;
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
    if (!session.OpenProject()) {
        std::fprintf(stderr, "the project did not open\n");
        return figures;
    }
    CountingOutput output;
    definition::ReportDefinition& definition = session.reportDefinition;
    bench::ReportServices services;
    reports::ReportRun run(
        { app, dm, session, dialogs, definition }, services.to(output, &currencies), reports::reportBuilders());

    // expense, series 0 down and series 1 across, both to level 2
    figures.crosstab = bench::bestOf(runs, [&] {
        definition = definition::ReportDefinition::fromStored(QStringLiteral("C01000022EURST01-01-3031-12-30  "));
        run.RunReport();
    });
    figures.crosstabPages = output.pages;
    // every reference with its vouchers
    figures.cheques = bench::bestOf(runs, [&] {
        definition = definition::ReportDefinition::fromStored(
            QStringLiteral("Q00011100EURST01-01-3031-12-30  @TAG") + QChar(0xBB) + QStringLiteral("01110  "));
        run.RunReport();
    });
    figures.chequesPages = output.pages;
    if (!run.failure().isEmpty())
        std::fprintf(stderr, "failure: %s\n", qPrintable(run.failure()));
    session.CloseProject();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());
    QTemporaryDir root;
    const QString programFolder = QStringLiteral(KYO_PROGRAM_DIR);
    std::printf("%10s %14s %8s %14s %8s\n", "vouchers", "crosstab (s)", "pages", "cheques (s)", "pages");
    Figures last;
    double first[2] = { 0, 0 };
    for (int vouchers : { 25000, 50000, 100000 }) {
        last = measure(root.path(), programFolder, vouchers, runs);
        if (vouchers == 25000) {
            first[0] = last.crosstab;
            first[1] = last.cheques;
        }
        std::printf("%10d %14.3f %8d %14.3f %8d\n", vouchers, last.crosstab, last.crosstabPages, last.cheques,
            last.chequesPages);
    }
    std::printf("\ngoals at 100,000 vouchers: crosstab 200 x 200 <= 2 s (%s), cheques <= 1 s (%s)\n",
        last.crosstab <= 2 ? "met" : "MISSED", last.cheques <= 1 ? "met" : "MISSED");
    std::printf("growth from 25,000 to 100,000 (linear: 4): crosstab %.2f, cheques %.2f\n", last.crosstab / first[0],
        last.cheques / first[1]);
    return 0;
}
