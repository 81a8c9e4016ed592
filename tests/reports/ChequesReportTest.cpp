#include "ReportFiles.h"

#include "../reportengine/FlatFixture.h"
#include "currency/Currencies.h"
#include "engine/Table.h"
#include "reports/ReportBuilders.h"


using namespace kyo;
using kyo::test::pdfWords;
using kyo::test::RunFixture;
using kyo::test::scratchRows;
using kyo::test::unitsToPoints;

namespace {

// The sample project without vouchers of its own in 2030, and vouchers on
// its bank account 1110 "Current account" (EUR) written by the test.
struct Cheques : RunFixture {
    currency::Currencies currencies { dm->TblCur, session->header.currency };
    test::PdfOutput pdf;
    engine::Table vou;

    Cheques() : RunFixture(20)
    {
        test::guiApplication();
        currencies.LoadCurList();
        makeRun(reports::reportBuilders(), &pdf, &currencies);
        pdf.folder = root.path();
        vou.setFolder(demo);
        vou.setFileName(QStringLiteral("KyoVou.dbf"));
        vou.open();
    }
    // number, date, amount, debit and credit reference, series-0 debit and
    // credit account
    void voucher(const char* number, QDate date, double amount, const char* rfd, const char* rfc, const char* debit,
        const char* credit)
    {
        std::vector<engine::Value> v(20);
        v[0] = engine::Value(number);
        v[1] = engine::Value(date);
        v[2] = engine::Value("EUR");
        v[3] = engine::Value(amount);
        v[4] = engine::Value("Payee");
        v[5] = engine::Value("Text");
        v[6] = engine::Value(rfd);
        v[7] = engine::Value(rfc);
        v[8] = engine::Value(debit);
        v[9] = engine::Value(credit);
        for (int i = 10; i < 18; ++i)
            v[std::size_t(i)] = engine::Value("000000");
        v[18] = engine::Value(date);
        vou.appendRecord(v);
    }
    void standardVouchers()
    {
        // as the voucher window enters them: From the debit account To the
        // credit account; a cheque's number is the credit reference
        const QDate d(2030, 3, 10);
        voucher("90001", d, 50, "", "123", "1110", "6110");   // cheque 123 out of the bank
        voucher("90002", d, 70, "", "123", "1110", "6210");   // cheque 123
        voucher("90003", d, 200, "D1", "", "4110", "1110");   // a deposit into the bank
        voucher("90004", d, 200, "", "D1", "1110", "4110");   // and its reversal
        voucher("90005", d, 30, "X1", "", "1110", "1110");    // the bank on both sides
        voucher("90006", d, 80, "S1", "", "4120", "1110");    // a reference of one voucher
        voucher("90007", d, 999, "123", "", "6110", "1210");  // another account
        voucher("90008", QDate(2031, 1, 2), 5, "123", "", "4110", "1110"); // after the period
    }
    // zero, non-zero, details: positions 5, 6, 7; the account's tag entry
    // from position 33 on
    void define(const char* flags, const QString& account = QStringLiteral("1110"))
    {
        definition = QStringLiteral("Q000") + QLatin1String(flags) + QStringLiteral("00EURST01-01-3031-12-30  @TAG")
            + QChar(0xBB) + QLatin1Char('0') + account.leftJustified(6, QLatin1Char(' '));
    }
    QStringList lines()
    {
        // reference, number, the printed amount (VOUDES), the marker (field 16)
        return scratchRows(demo, QStringLiteral("Nix3.dbf"),
            { QStringLiteral("VOURFD"), QStringLiteral("VOUNUM"), QStringLiteral("VOUDES"), QStringLiteral("VOUA4D") });
    }
};

TEST(Cheques, ReferencesTotalsAndDetailsByTheirFlags)
{
    Cheques f;
    f.standardVouchers();
    struct Case {
        const char* flags;
        QStringList expected;
    };
    const QStringList cheque123 { "123|90001|-50.00|", "123|90002|-70.00|", "||-120.00|", "|||{E" };
    const QStringList deposit { "D1|90003|200.00|", "D1|90004|-200.00|", "||0.00|", "|||{E" };
    const QStringList single { "S1|90006|80.00|", "|||{E" };
    // on the account on both sides: no amount, and (the account "From")
    // grouped by its blank credit reference, first
    const QStringList bothSides { "|90005|0.00|", "|||{E" };
    const Case cases[] = {
        { "111", bothSides + cheque123 + deposit + single + QStringList { "Total||-40.00|" } },
        { "011", cheque123 + single + QStringList { "Total||-40.00|" } },
        { "101", bothSides + deposit },
        { "110", { "||0.00|", "123||-120.00|", "D1||0.00|", "S1||80.00|", "Total||-40.00|" } },
        { "010", { "123||-120.00|", "S1||80.00|", "Total||-40.00|" } },
    };
    for (const Case& c : cases) {
        f.define(c.flags);
        f.run->RunReport();
        EXPECT_TRUE(f.run->failure().isEmpty()) << f.run->failure().toStdString();
        EXPECT_EQ(f.lines(), c.expected) << c.flags;
        if (c.flags[2] == '1') {
            // the voucher lines keep their date and payer/payee
            engine::Table out;
            out.setFolder(f.demo);
            out.setFileName(QStringLiteral("Nix3.dbf"));
            out.open();
            out.first();
            EXPECT_EQ(out.field(u"VOUDAT").asDate(), QDate(2030, 3, 10)) << c.flags;
            EXPECT_EQ(out.field(u"VOUWHO").asString().trimmed(), QStringLiteral("Payee")) << c.flags;
        }
    }
    ASSERT_EQ(f.pdf.deliveries.size(), std::size(cases));
    EXPECT_EQ(f.pdf.deliveries[0].caption, QStringLiteral("Preview : Cheques"));
    // the shared cursors are as a run leaves them, the flat layout as it was
    EXPECT_EQ(f.dm->TblAcc.fileName(), QStringLiteral("KyoAcc.dbf"));
    EXPECT_EQ(f.run->flat().data(5).font.pointSize, 8);
    EXPECT_EQ(f.run->flat().data(5).alignment, reportengine::HAlign::Left);
    EXPECT_EQ(f.run->flat().report().orientation, reportengine::Orientation::Landscape);
    EXPECT_FALSE(f.run->flat().report().band(QStringLiteral("QRBCol"))->beforePrint);
}

TEST(Cheques, UnknownAccountShowsNothingAndAnEmptyPeriodOnlyTheTotal)
{
    Cheques f;
    f.standardVouchers();
    f.define("111", QStringLiteral("9999"));
    f.run->RunReport();
    EXPECT_TRUE(f.pdf.deliveries.empty());

    f.define("111");
    f.definition.period.from = definition::StoredDate(QDate(2029, 1, 1));
    f.definition.period.until = definition::StoredDate(QDate(2029, 12, 29));
    f.run->RunReport();
    ASSERT_EQ(f.pdf.deliveries.size(), 1u);
    EXPECT_EQ(f.lines(), QStringList { "Total||0.00|" });
}

// The printed page: the reference at the left edge, the amounts right-aligned
// in their column, a blank line after each reference, the account in the
// header, portrait.
TEST(Cheques, PrintedPageWhereTheColumnsSay)
{
    Cheques f;
    f.standardVouchers();
    f.define("111");
    f.run->RunReport();
    ASSERT_EQ(f.pdf.files.size(), 1u);
    const auto words = pdfWords(f.pdf.files[0]);
    ASSERT_FALSE(words.empty());
    auto find = [&](const QString& text) -> const test::PdfWord* {
        for (const auto& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    };
    QString header;
    for (const auto& w : words)
        if (w.yMin < unitsToPoints(60))
            header += w.text + QLatin1Char(' ');
    EXPECT_TRUE(header.contains(QStringLiteral("Account : 1110 Current account - EUR"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("Cheques")));
    // columns 24, 00, 01, 04, 05 of widths 100, 50, 80, 200, 160
    const test::PdfWord* ref = find(QStringLiteral("D1"));
    const test::PdfWord* number = find(QStringLiteral("90003"));
    const test::PdfWord* total = find(QStringLiteral("-120.00"));
    const test::PdfWord* grand = find(QStringLiteral("-40.00"));
    const test::PdfWord* payment = find(QStringLiteral("-50.00"));
    ASSERT_TRUE(ref && number && total && grand && payment);
    EXPECT_NEAR(ref->xMin, unitsToPoints(0), 0.5);
    EXPECT_NEAR(number->xMin, unitsToPoints(100), 0.5);
    for (const auto* amount : { total, grand, payment })
        EXPECT_NEAR(amount->xMax, unitsToPoints(590), 1.0) << amount->text.toStdString();
    // portrait A4: nothing right of 837 units
    for (const auto& w : words)
        EXPECT_LT(w.xMax, unitsToPoints(837) + 0.5) << w.text.toStdString();
    // a line of 10 points is 19 units; the total of 123 is two lines below
    // its first voucher, and D1 follows after the blank line
    const double line = (10 * 1.6 + 3) * 0.625;
    EXPECT_NEAR(total->yMin - payment->yMin, 2 * line, 0.5);
    EXPECT_NEAR(ref->yMin - total->yMin, 2 * line, 0.5);
}

// The vouchers of a currency other than the account's are converted into
// the account's at the rates of their value date: a total never adds two
// currencies.
TEST(Cheques, OtherCurrenciesAreConvertedIntoTheAccounts)
{
    Cheques f;
    const QDate d(2030, 3, 10);
    f.voucher("90001", d, 50, "", "123", "1110", "6110");
    f.voucher("90002", d, 100, "", "123", "1110", "6210");
    // the second cheque in USD: its currency field
    f.vou.last();
    f.vou.edit();
    f.vou.field(u"VOUCUR").setString(QStringLiteral("USD"));
    f.vou.post();
    const double usd = f.currencies.CurRate(QStringLiteral("USD"), d);
    const double eur = f.currencies.CurRate(QStringLiteral("EUR"), d);
    ASSERT_GT(usd, 0);
    ASSERT_GT(eur, 0);
    ASSERT_NE(usd, eur) << "the sample's rates make USD and EUR differ";
    f.define("011");
    f.run->RunReport();
    const double second = -100 * usd / eur;
    const QString total = QString::number(std::round((-50 + second) * 100) / 100, 'f', 2);
    const QStringList lines = f.lines();
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("123|90001|-50.00|"));
    EXPECT_EQ(lines[1], QStringLiteral("123|90002|%1|").arg(QString::number(std::round(second * 100) / 100, 'f', 2)));
    EXPECT_EQ(lines[2], QStringLiteral("||%1|").arg(total));
    EXPECT_EQ(lines[4], QStringLiteral("Total||%1|").arg(total));
}

} // namespace
