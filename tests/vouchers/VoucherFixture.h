#pragma once

#include "ProjectFixture.h"

#include "core/AppState.h"
#include "currency/Currencies.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/TDM2.h"
#include "store/TableLayouts.h"
#include "store/StoreHelpers.h"
#include "tools/sample/SampleProject.h"
#include "vouchers/VoucherEntry.h"
#include "vouchers/VoucherPrinting.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace kyo::test
{

// A small chart: a system account in every series, two income, two expense
// and a transfer account of series 0, and a few accounts of series 1 (match
// code "ITE"), 2 ("-S-", one expense account only) and 3 ("---").
inline std::vector<AccountRow> smallChart()
{
    return {
        {.series = "0", .type = "S", .code = "000000", .description = ""},
        {.series = "0", .type = "I", .code = "400000", .description = "Sales", .currency = "EUR", .quickKey = "s"},
        {.series = "0", .type = "I", .code = "410000", .description = "Other income", .currency = "EUR"},
        {.series = "0", .type = "I", .code = "411000", .parent = "410000", .description = "Interest", .currency = "EUR"},
        {.series = "0", .type = "E", .code = "600000", .description = "Rent", .currency = "EUR", .quickKey = "r"},
        {.series = "0", .type = "E", .code = "610000", .description = "Travel", .currency = "EUR"},
        {.series = "0", .type = "T", .code = "100000", .description = "Bank EUR", .currency = "EUR", .quickKey = "b"},
        {.series = "0", .type = "T", .code = "110000", .description = "Bank USD", .currency = "USD"},
        {.series = "1", .type = "S", .code = "000000", .description = ""},
        {.series = "1", .type = "I", .code = "P1I", .description = "Project income", .currency = "EUR"},
        {.series = "1", .type = "E", .code = "P1E", .description = "Project costs", .currency = "EUR"},
        {.series = "1", .type = "E", .code = "P1F", .description = "Project fees", .currency = "EUR", .budget = 500.0},
        {.series = "1", .type = "T", .code = "P1T", .description = "Project bank", .currency = "EUR"},
        {.series = "2", .type = "S", .code = "000000", .description = ""},
        {.series = "2", .type = "E", .code = "P2E", .description = "Second costs", .currency = "EUR"},
        {.series = "3", .type = "S", .code = "000000", .description = ""},
        {.series = "3", .type = "E", .code = "P3E", .description = "Third costs", .currency = "EUR"},
        {.series = "4", .type = "S", .code = "000000", .description = ""},
    };
}

// A project opened the way the program opens one, with voucher entry and
// printing on it; print-outs go to PDF files in pdfFolder.
struct VoucherFixture {
    QTemporaryDir root;
    app::AppState app;
    platform::ScriptedDialogs dialogs;
    platform::ScriptedTones tones;
    std::unique_ptr<store::TDM1> dm;
    std::unique_ptr<store::TDM2> dm2;
    std::unique_ptr<store::ProjectSession> session;
    std::unique_ptr<currency::Currencies> currencies;
    std::unique_ptr<vouchers::PdfPrintService> pdf;
    std::unique_ptr<vouchers::VoucherPrinting> printing;
    std::unique_ptr<vouchers::VoucherEntry> entry;
    QString project;
    QString pdfFolder;

    struct Options {
        int vouchers = 40;
        bool smallChart = true;
        QString conf = QStringLiteral("tNLXma");
        std::array<QString, 5> series {QStringLiteral("---Main"), QStringLiteral("ITEProjects"),
            QStringLiteral("-S-Second"), QStringLiteral("---Third"), QStringLiteral("---Fourth")};
        const std::vector<Row>* current = nullptr;
        const std::vector<Row>* archive = nullptr;
        QString folder; // empty: a fresh temporary project
        bool writeProject = true;
    };

    VoucherFixture()
        : VoucherFixture(Options {})
    {
    }

    explicit VoucherFixture(const Options& options)
    {
        project = options.folder.isEmpty() ? root.path() + QStringLiteral("/Demo/") : options.folder;
        pdfFolder = root.path() + QStringLiteral("/pdf/");
        if (options.writeProject) {
            sample::SampleOptions sampleOptions;
            sampleOptions.vouchers = options.vouchers;
            sample::writeSampleProject(project, sampleOptions);
            if (options.smallChart)
                writeAccounts(project + QStringLiteral("KyoAcc.dbf"), smallChart());
            if (options.current)
                writeTable(project + QStringLiteral("KyoVou.dbf"), store::voucherLayout(), *options.current);
            if (options.archive)
                writeTable(project + QStringLiteral("KyoVob.dbf"), store::voucherLayout(), *options.archive);
            writeTable(project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(), {});
            store::ProjectHeader header = store::readHeader(project, QDate(2026, 12, 24));
            header.preferences = options.conf;
            if (options.smallChart)
                header.series = options.series;
            store::writeHeader(project, header);
        }

        app.programFolder = QStringLiteral(KYO_PROGRAM_DIR);
        app.settingsFile = root.path() + QStringLiteral("/Kyo.ini");
        app.today = QDate(2026, 12, 24);
        QFile ini(app.settingsFile);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[Prjs]\r\nDemo=") + project.toUtf8() + "\r\n");
        ini.close();
        dm = std::make_unique<store::TDM1>(app, dialogs);
        dm2 = std::make_unique<store::TDM2>();
        session = std::make_unique<store::ProjectSession>(app, *dm, dialogs);
        currencies = std::make_unique<currency::Currencies>(dm->TblCur, session->header.currency);
        session->hooks.loadCurrencies = [this] {
            currencies->LoadCurList();
            return currencies->StartDate;
        };
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
        app.loggedInUser = 3;
        dialogs.acceptPlainBoxes(true);
        const bool opened = session->OpenProject();
        EXPECT_TRUE(opened) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        dialogs.clear();
        pdf = std::make_unique<vouchers::PdfPrintService>(pdfFolder);
        printing = std::make_unique<vouchers::VoucherPrinting>(
            vouchers::PrintingContext {app, *dm, *session, *currencies, dialogs, *pdf});
        entry = std::make_unique<vouchers::VoucherEntry>(
            vouchers::EntryContext {app, *dm, *dm2, *session, *currencies, tones, *printing});
    }

    ~VoucherFixture()
    {
        entry.reset();
        if (session && session->isOpen())
            session->CloseProject();
    }

    // A new voucher filled in: today's period, an amount and series-0 accounts.
    void fill(double amount = 10.0, const char* debit = "600000", const char* credit = "100000")
    {
        using namespace store::VoucherField;
        entry->setValue(VOUDAT, engine::Value(session->period.firstDay));
        entry->setValue(VOUAMT, engine::Value(amount));
        entry->setValue(VOUCUR, engine::Value(QStringLiteral("EUR")));
        entry->setValue(VOUA0D, engine::Value(QString::fromUtf8(debit)));
        entry->setValue(VOUA0C, engine::Value(QString::fromUtf8(credit)));
        // series 1 ("ITE") asks for the main accounts' types, the others take the system account
        entry->setValue(VOUA1D, engine::Value(QStringLiteral("P1F")));
        entry->setValue(VOUA1C, engine::Value(QStringLiteral("P1T")));
        for (int n = 2; n < 5; ++n) {
            entry->setValue(debitAccount(n), engine::Value(QString::fromLatin1(store::kNoAccount)));
            entry->setValue(creditAccount(n), engine::Value(QString::fromLatin1(store::kNoAccount)));
        }
    }

    // Saves; on a refusal the status line tells why.
    ::testing::AssertionResult saves()
    {
        const auto outcome = entry->save();
        if (outcome == vouchers::VoucherEntry::SaveOutcome::Saved)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "outcome " << static_cast<int>(outcome) << ": "
                                             << entry->statusMessage().toStdString();
    }

    std::vector<Row> current() const { return readTable(project + QStringLiteral("KyoVou.dbf")); }
    std::vector<Row> queue() const { return readTable(project + QStringLiteral("KyoVpr.dbf")); }
};

inline QString trimmed(const engine::Value& v)
{
    return v.toString().trimmed();
}

} // namespace kyo::test
