// The books report on the sample project's accounts with a small set of
// vouchers of our own: every book's figures against sums made here from
// those vouchers and the rate rows, the variants, the preference that
// swaps the columns, and the page read back from its PDF.
#include "RunFixture.h"
#include "support/GuiApplication.h"

#include "../reportengine/FlatFixture.h"
#include "engine/DbfFile.h"
#include "reportengine/PagePainter.h"
#include "reports/BooksReport.h"
#include "reports/ReportBuilders.h"
#include "store/ScratchTables.h"

#include <QLocale>
#include <cmath>
#include <map>
#include <set>

using namespace kyo;

namespace {

void guiApp()
{
    kyo::test::guiApplication();
}

struct TestVoucher {
    QString number;
    QDate date, valueDate;
    QString currency;
    double amount;
    QString debit[5], credit[5];
};

// The period of every run: the first quarter of 2026.
const QDate kFrom(2026, 1, 1), kUntil(2026, 3, 31);

std::vector<TestVoucher> testVouchers()
{
    auto v = [](const char* n, QDate d, const char* cur, double amt, const char* deb, const char* cre) {
        TestVoucher t { QString::fromLatin1(n), d, d.addDays(2), QString::fromLatin1(cur), amt, {}, {} };
        t.debit[0] = QString::fromLatin1(deb);
        t.credit[0] = QString::fromLatin1(cre);
        return t;
    };
    std::vector<TestVoucher> all = {
        // before the period: the opening balances
        v("1", QDate(2025, 11, 10), "EUR", 250, "6110", "1120"),
        v("2", QDate(2025, 12, 5), "EUR", 250, "6110", "1110"),
        v("3", QDate(2025, 12, 20), "EUR", 75, "6221", "1210"),
        // the period
        v("4", QDate(2026, 1, 15), "EUR", 100, "1110", "4110"),
        v("5", QDate(2026, 2, 10), "USD", 200, "1210", "1510"),
        v("6", QDate(2026, 3, 1), "EUR", 50, "4110", "1210"),
        v("7", QDate(2026, 3, 10), "EUR", 40, "6221", "6210"),
        v("8", QDate(2026, 3, 11), "USD", 120, "6222", "1510"),
        // after it
        v("9", QDate(2026, 4, 2), "EUR", 999, "1110", "4110"),
    };
    // series 1 on a few: a contra of "000000" on the other side
    all[3].debit[1] = QStringLiteral("P110");
    all[3].credit[1] = QStringLiteral("000000");
    all[4].debit[1] = QStringLiteral("P210");
    all[4].credit[1] = QStringLiteral("P220");
    all[5].debit[1] = QStringLiteral("000000");
    all[5].credit[1] = QStringLiteral("P310");
    return all;
}

// One book as read back from the output lines.
struct Book {
    QString code;
    QString broughtDebit, broughtCredit;
    bool heading = false, total = false, noVouchers = false;
    struct Line {
        QString number, contra, debit, credit, second, marker, lineNumber;
        std::vector<QString> contras; // Extended 1: series 0 to 4
    };
    std::vector<Line> lines;
    QString carriedDebit, carriedCredit, totalDebit, totalCredit;
    std::vector<std::pair<QString, QString>> changes; // (amount, currency)
};

struct Output {
    std::vector<Book> books;
    std::vector<std::pair<QString, QString>> totalChanges;
    QString totalChangeLabel;
};

struct BooksFixture : test::SampleProjectFixture {
    definition::ReportDefinition definition;
    test::RecordingOutput output;
    test::ScriptedDefinitionWindow definitionWindow { definition };
    test::FakeBalances balances;
    std::unique_ptr<reports::ReportRun> run;
    std::vector<TestVoucher> vouchers = testVouchers();

    // extra: that many more period vouchers from 6130 to 6120
    explicit BooksFixture(int extra = 0) : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR), 20)
    {
        guiApp();
        for (int n = 0; n < extra; ++n) {
            TestVoucher t { QString::number(10 + n), QDate(2026, 2, 1), QDate(2026, 2, 1), QStringLiteral("EUR"), 1, {}, {} };
            t.debit[0] = QStringLiteral("6130");
            t.credit[0] = QStringLiteral("6120");
            vouchers.push_back(t);
        }
        writeVouchers();
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
        EXPECT_TRUE(session->OpenProject()) << dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
        deliverTo(output);
    }

    // Makes the run again delivering to out.
    void deliverTo(reports::ReportOutput& out)
    {
        run.reset();
        run = std::make_unique<reports::ReportRun>(reports::RunContext { app, *dm, *session, dialogs, definition },
            reports::RunServices { out, definitionWindow, balances }, reports::reportBuilders());
    }

    void writeVouchers()
    {
        auto archive = engine::DbfFile::open(demo + QStringLiteral("KyoVob.dbf"), engine::OpenMode::Exclusive);
        archive->empty();
        auto file = engine::DbfFile::open(demo + QStringLiteral("KyoVou.dbf"), engine::OpenMode::Exclusive);
        file->empty();
        std::vector<char> rec(std::size_t(file->recordLength()));
        auto set = [&](const char* name, const engine::Value& value) {
            file->setValue(rec.data(), file->fieldIndex(QString::fromLatin1(name)), value);
        };
        for (const TestVoucher& v : vouchers) {
            file->blankRecord(rec.data());
            set("VOUNUM", v.number.rightJustified(5));
            set("VOUDAT", v.date);
            set("VOUVAL", v.valueDate);
            set("VOUCUR", v.currency);
            set("VOUAMT", v.amount);
            set("VOUWHO", QString(QStringLiteral("Payee ") + v.number));
            set("VOUDES", QString(QStringLiteral("Voucher ") + v.number));
            set("VOURFD", QString(QStringLiteral("RD") + v.number));
            set("VOURFC", QString(QStringLiteral("RC") + v.number));
            set("VOUUSR", 1);
            for (int s = 0; s < 5; ++s) {
                set(QStringLiteral("VOUA%1D").arg(s).toLatin1().constData(), v.debit[s]);
                set(QStringLiteral("VOUA%1C").arg(s).toLatin1().constData(), v.credit[s]);
            }
            file->append(rec.data());
        }
    }

    // A books definition: series 0, every type, mode A, voucher dates.
    void define(char variant, bool subs, const QString& selection = {}, bool lineNumbers = false, int second = 1,
        const QString& currencyAndMode = QStringLiteral("EURA"))
    {
        definition::ReportDefinition d;
        d.option = definition::ReportDefinition::flag(lineNumbers);
        d.setSeries(0, second);
        d.setTypes(true, true, true);
        d.verticalLevel = definition::ReportDefinition::flag(subs);
        d.horizontalLevel = QLatin1Char(variant);
        d.currency = currencyAndMode.left(3);
        d.currencyMode = currencyAndMode.at(3);
        d.period = definition::Period::of(QLatin1Char('T'), kFrom, kUntil);
        d.savedUnder = QLatin1Char('.');
        d.setSides(selection);
        definition = d;
    }

    std::vector<std::vector<QString>> outputRows()
    {
        auto file = engine::DbfFile::open(store::scratchPath(demo, QStringLiteral("Nix3.dbf")));
        std::vector<std::vector<QString>> rows;
        std::vector<char> rec(std::size_t(file->recordLength()));
        const std::uint32_t n = file->recordCount();
        for (std::uint32_t i = 0; i < n; ++i) {
            file->readRecord(i, rec.data());
            std::vector<QString> row;
            for (int f = 0; f < 25; ++f) {
                const engine::Value v = file->value(rec.data(), f);
                row.push_back(v.isDate() ? v.toDate().toString(Qt::ISODate) : v.toString().trimmed());
            }
            rows.push_back(row);
        }
        return rows;
    }

    Output parse()
    {
        Output out;
        Book* book = nullptr;
        bool afterBooks = false;
        for (const auto& r : outputRows()) {
            const QString& marker = r[16];
            if (marker == QLatin1String("{B1")) {
                out.books.push_back({});
                book = &out.books.back();
                book->code = r[10].mid(QStringLiteral("Account ").size());
                EXPECT_EQ(r[14], QStringLiteral("Transaction Book"));
                continue;
            }
            if (!book || marker == QLatin1String("{E") || marker == QLatin1String("{l") || marker == QLatin1String("{L"))
                continue;
            if (r[10].startsWith(QLatin1String("Debit ("))) {
                book->heading = true;
            } else if (r[5] == QLatin1String("BALANCE BROUGHT FORWARD")) {
                EXPECT_EQ(r[1], kFrom.toString(Qt::ISODate));
                book->broughtDebit = r[10];
                book->broughtCredit = r[12];
            } else if (r[5] == QLatin1String("BALANCE CARRIED FORWARD")) {
                EXPECT_EQ(r[1], kUntil.toString(Qt::ISODate));
                book->noVouchers = r[14] == QLatin1String("No Vouchers!");
                book->carriedDebit = r[10];
                book->carriedCredit = r[12];
            } else if (r[0] == QLatin1String("Total")) {
                book->total = true;
                book->totalDebit = r[10];
                book->totalCredit = r[12];
            } else if (!r[24].isEmpty() && r[0].isEmpty() && r[10].isEmpty()) {
                if (r[5] == QLatin1String("Total change in Balance")) {
                    afterBooks = true;
                    out.totalChangeLabel = r[5];
                }
                auto& list = afterBooks ? out.totalChanges : book->changes;
                if (!afterBooks && list.empty()) {
                    EXPECT_EQ(r[5], QStringLiteral("Change in Balance"));
                }
                list.emplace_back(r[12], r[24]);
            } else if (r[0].isEmpty() && !book->lines.empty()) {
                // the second line of Extended 2
                Book::Line second;
                second.number = QStringLiteral("+");
                second.contra = r[7];
                second.second = r[14];
                second.marker = marker;
                second.debit = r[5]; // the payer/payee
                book->lines.push_back(second);
            } else {
                Book::Line l { r[0], r[7], r[10], r[12], r[14], marker, r[23], {} };
                for (int j = 0; j < 5; ++j)
                    l.contras.push_back(r[7 + 2 * j]);
                book->lines.push_back(l);
            }
        }
        return out;
    }
};

// The rate of a currency on a date, read here from the rate rows: the
// latest row on or before the date.
double rateOf(const QString& folder, const QString& code, QDate date)
{
    auto file = engine::DbfFile::open(folder + QStringLiteral("KyoCur.dbf"));
    std::vector<char> rec(std::size_t(file->recordLength()));
    double rate = 1;
    QDate best;
    for (std::uint32_t i = 0; i < file->recordCount(); ++i) {
        file->readRecord(i, rec.data());
        if (file->value(rec.data(), 0).toString().trimmed() != code)
            continue;
        const QDate d = file->value(rec.data(), 2).toDate();
        if (d <= date && (!best.isValid() || d >= best)) {
            best = d;
            rate = file->value(rec.data(), 3).toDouble();
        }
    }
    return rate;
}

// An amount as the book keeps it in its text columns: two decimals, a
// point, no grouping (it prints grouped and exports as the number).
QString money(double v)
{
    return QString::number(std::round(v * 100) / 100, 'f', 2);
}

// What a book must show, from the vouchers alone.
struct Expected {
    QString broughtDebit, broughtCredit, carriedDebit, carriedCredit, total;
    std::vector<std::tuple<QString, QString, QString>> lines; // number, debit, credit
    std::map<QString, double> change;
    bool foreign = false;
};

Expected expectedBook(const BooksFixture& f, const std::set<QString>& codes, const QString& currency, bool reverse,
    const QString& onlyCurrency = {})
{
    Expected e;
    double opening = 0;
    for (const TestVoucher& v : f.vouchers) {
        if (v.date >= kFrom || v.date < kFrom.addDays(-10000))
            continue;
        if (!onlyCurrency.isEmpty() && v.currency != onlyCurrency)
            continue;
        const double a = v.amount * rateOf(f.demo, v.currency, v.valueDate) / rateOf(f.demo, currency, v.valueDate);
        if (codes.count(v.credit[0]))
            opening += a;
        if (codes.count(v.debit[0]))
            opening -= a;
    }
    double debit = 0, credit = 0;
    const bool side = (opening > 0) != reverse;
    (side ? credit : debit) = std::fabs(opening);
    bool any = false;
    for (const TestVoucher& v : f.vouchers) {
        if (v.date < kFrom || v.date > kUntil)
            continue;
        const bool inDebit = codes.count(v.debit[0]) > 0, inCredit = codes.count(v.credit[0]) > 0;
        if ((!inDebit && !inCredit) || (!onlyCurrency.isEmpty() && v.currency != onlyCurrency))
            continue;
        any = true;
        double a = v.amount;
        if (v.currency != currency) {
            e.foreign = true;
            a = a * rateOf(f.demo, v.currency, v.valueDate) / rateOf(f.demo, currency, v.valueDate);
        }
        QString d, c;
        if (inDebit != reverse) {
            d = money(a);
            debit += a;
            e.change[v.currency] += v.amount;
        }
        if (inCredit != reverse) {
            c = money(a);
            credit += a;
            e.change[v.currency] -= v.amount;
        }
        e.lines.emplace_back(v.number, d, c);
    }
    if (any) {
        (side ? e.broughtCredit : e.broughtDebit) = money(std::fabs(opening));
        e.total = money(std::max(debit, credit));
    }
    (debit < credit ? e.carriedDebit : e.carriedCredit) = money(std::fabs(debit - credit));
    return e;
}

const Book* bookOf(const Output& o, const QString& code)
{
    for (const Book& b : o.books)
        if (b.code == code)
            return &b;
    return nullptr;
}

void expectBook(const BooksFixture& f, const Output& o, const QString& code, const std::set<QString>& codes,
    const QString& currency, bool reverse, const QString& onlyCurrency = {})
{
    SCOPED_TRACE(code.toStdString());
    const Book* b = bookOf(o, code);
    ASSERT_NE(b, nullptr);
    Expected e = expectedBook(f, codes, currency, reverse, onlyCurrency);
    EXPECT_EQ(b->broughtDebit, e.broughtDebit);
    EXPECT_EQ(b->broughtCredit, e.broughtCredit);
    EXPECT_EQ(b->carriedDebit, e.carriedDebit);
    EXPECT_EQ(b->carriedCredit, e.carriedCredit);
    EXPECT_EQ(b->heading, !e.lines.empty());
    EXPECT_EQ(b->total, !e.lines.empty());
    EXPECT_EQ(b->noVouchers, e.lines.empty());
    if (!e.lines.empty()) {
        EXPECT_EQ(b->totalDebit, e.total);
        EXPECT_EQ(b->totalCredit, e.total);
    }
    std::vector<std::tuple<QString, QString, QString>> got;
    for (const Book::Line& l : b->lines)
        if (l.number != QLatin1String("+"))
            got.emplace_back(l.number, l.debit, l.credit);
    EXPECT_EQ(got, e.lines);
    std::vector<std::pair<QString, QString>> changes;
    if (e.foreign)
        for (const char* c : { "EUR", "USD", "JPY" })
            if (std::fabs(e.change[QString::fromLatin1(c)]) > 1e-9)
                changes.emplace_back(money(e.change[QString::fromLatin1(c)]), QString::fromLatin1(c));
    EXPECT_EQ(b->changes, changes);
}

TEST(BooksReport, EveryBookAgreesWithTheVouchers)
{
    BooksFixture f;
    f.define('0', false, QStringLiteral("   "));
    f.run->RunReport();
    ASSERT_EQ(f.output.deliveries.size(), 1u) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.output.deliveries[0].caption, QStringLiteral("Preview : Books"));
    const Output o = f.parse();
    // every series-0 account has its book, in table order
    ASSERT_GT(o.books.size(), 30u);
    EXPECT_EQ(o.books.front().code, QStringLiteral("1000")); // the system account is of no type
    struct Case {
        const char* code;
        const char* currency;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "1110", "EUR" }, { "1120", "EUR" }, { "1210", "EUR" }, { "1510", "USD" }, { "4110", "EUR" },
             { "6210", "EUR" }, { "6221", "EUR" }, { "6222", "EUR" }, { "6110", "EUR" }, { "6120", "EUR" } })
        expectBook(f, o, QString::fromLatin1(c.code), { QString::fromLatin1(c.code) }, QString::fromLatin1(c.currency), false);

    // the two simple books in plain figures
    const Book* none = bookOf(o, QStringLiteral("1120"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->noVouchers);
    EXPECT_FALSE(none->heading);
    EXPECT_EQ(none->carriedDebit, QStringLiteral("250.00"));
    EXPECT_TRUE(none->lines.empty());
    const Book* one = bookOf(o, QStringLiteral("1110"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->broughtCredit, QStringLiteral("250.00"));
    ASSERT_EQ(one->lines.size(), 1u);
    EXPECT_EQ(one->lines[0].debit, QStringLiteral("100.00"));
    EXPECT_EQ(one->lines[0].contra, QStringLiteral("4110"));
    EXPECT_EQ(one->lines[0].second, QStringLiteral("Payee 4"));
    EXPECT_EQ(one->carriedDebit, QStringLiteral("150.00"));
    EXPECT_EQ(one->totalDebit, QStringLiteral("250.00"));
    EXPECT_EQ(one->totalCredit, QStringLiteral("250.00"));

    // a USD voucher on a EUR book: converted at its value date, and the net
    // change in each currency's own units
    const Book* mixed = bookOf(o, QStringLiteral("1210"));
    ASSERT_NE(mixed, nullptr);
    const double usd = rateOf(f.demo, QStringLiteral("USD"), QDate(2026, 2, 12));
    ASSERT_NE(usd, 1.0);
    EXPECT_EQ(mixed->lines.at(0).debit, money(200 * usd));
    EXPECT_EQ(mixed->changes,
        (std::vector<std::pair<QString, QString>> { { QStringLiteral("-50.00"), QStringLiteral("EUR") },
            { QStringLiteral("200.00"), QStringLiteral("USD") } }));

    // the summed net change over all books: every voucher books both sides
    // within series 0, so every currency sums to zero and no line prints
    EXPECT_TRUE(o.totalChanges.empty());
}

// Converted (C) and selected (S) currency: every book in the target
// currency; S takes only the vouchers in it, for the opening too.
TEST(BooksReport, TargetCurrencyModes)
{
    BooksFixture f;
    const QString selection = QStringLiteral("AccCod IN ('1110','1210','1510','6222')");
    for (const char* mode : { "EURC", "EURS" }) {
        SCOPED_TRACE(mode);
        const bool selected = mode[3] == 'S';
        f.define('0', false, selection, false, 1, QString::fromLatin1(mode));
        f.run->RunReport();
        const Output o = f.parse();
        ASSERT_EQ(o.books.size(), 4u);
        for (const char* code : { "1110", "1210", "1510", "6222" })
            expectBook(f, o, QString::fromLatin1(code), { QString::fromLatin1(code) }, QStringLiteral("EUR"), false,
                selected ? QStringLiteral("EUR") : QString());
        const Book* usd = bookOf(o, QStringLiteral("1510"));
        ASSERT_NE(usd, nullptr);
        EXPECT_EQ(usd->noVouchers, selected);
    }
}

TEST(BooksReport, SubAccountsTakeTheWholeTree)
{
    BooksFixture f;
    // 6200 holds 6210 and 6220, which holds 6221 and 6222
    const std::set<QString> tree { QStringLiteral("6200"), QStringLiteral("6210"), QStringLiteral("6220"),
        QStringLiteral("6221"), QStringLiteral("6222") };
    for (bool subs : { false, true }) {
        SCOPED_TRACE(subs);
        f.output.deliveries.clear();
        f.define('0', subs);
        f.run->RunReport();
        ASSERT_EQ(f.output.deliveries.size(), 1u);
        const Output o = f.parse();
        expectBook(f, o, QStringLiteral("6200"), subs ? tree : std::set<QString> { QStringLiteral("6200") },
            QStringLiteral("EUR"), false);
        expectBook(f, o, QStringLiteral("6220"),
            subs ? std::set<QString> { QStringLiteral("6220"), QStringLiteral("6221"), QStringLiteral("6222") }
                 : std::set<QString> { QStringLiteral("6220") },
            QStringLiteral("EUR"), false);
    }
    // the voucher between 6221 and 6210 shows on both sides of the 6200 book
    const Output o = f.parse();
    const Book* b = bookOf(o, QStringLiteral("6200"));
    ASSERT_NE(b, nullptr);
    bool both = false;
    for (const Book::Line& l : b->lines)
        both = both || (l.number == QLatin1String("7") && l.debit == QLatin1String("40.00") && l.credit == QLatin1String("40.00"));
    EXPECT_TRUE(both);
}

TEST(BooksReport, ReversedColumnsSwapEverySide)
{
    BooksFixture f;
    f.session->header.preferences = QStringLiteral("TNLXMa");
    f.define('0', false);
    f.run->RunReport();
    const Output o = f.parse();
    for (const char* code : { "1110", "1120", "1210", "6221" })
        expectBook(f, o, QString::fromLatin1(code), { QString::fromLatin1(code) }, QStringLiteral("EUR"), true);
    const Book* one = bookOf(o, QStringLiteral("1110"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->broughtDebit, QStringLiteral("250.00"));
    EXPECT_EQ(one->lines.at(0).credit, QStringLiteral("100.00"));
    EXPECT_EQ(one->carriedCredit, QStringLiteral("150.00"));
}

TEST(BooksReport, SelectionsLineNumbersAndSecondLines)
{
    BooksFixture f;
    // a filter on the accounts, with line numbers
    f.define('0', false, QStringLiteral("AccCod IN ('1210','1510')"), true);
    f.run->RunReport();
    Output o = f.parse();
    ASSERT_EQ(o.books.size(), 2u);
    for (const Book& b : o.books) {
        ASSERT_EQ(b.lines.size(), 2u) << b.code.toStdString();
        EXPECT_EQ(b.lines[0].lineNumber, QStringLiteral("001"));
        EXPECT_EQ(b.lines[1].lineNumber, QStringLiteral("002"));
    }
    // two books: the summed change of the two (USD +200 - 200 - 120 = -120, EUR -50)
    EXPECT_EQ(o.totalChangeLabel, QStringLiteral("Total change in Balance"));
    EXPECT_EQ(o.totalChanges,
        (std::vector<std::pair<QString, QString>> { { QStringLiteral("-50.00"), QStringLiteral("EUR") },
            { QStringLiteral("-120.00"), QStringLiteral("USD") } }));

    // Extended 1: the contra accounts of every series; a series holding
    // only its system account gets no contra column
    f.dm->state.seriesCount[3] = 0;
    f.define('1', false, QStringLiteral("AccCod = '1210'"));
    f.run->RunReport();
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(f.run->flat().header(7 + 2 * j).width, j == 3 ? 0 : 42) << j;
    o = f.parse();
    ASSERT_EQ(o.books.size(), 1u);
    ASSERT_EQ(o.books[0].lines.size(), 2u);
    EXPECT_EQ(o.books[0].lines[0].contras,
        (std::vector<QString> { QStringLiteral("1510"), QStringLiteral("P220"), {}, {}, {} }));
    EXPECT_EQ(o.books[0].lines[1].contras,
        (std::vector<QString> { QStringLiteral("4110"), QStringLiteral("000000"), {}, {}, {} }));

    // Extended 2: the contra's description, and a second line with the
    // series-1 account; "000000" there gives the own side's in italics
    f.define('2', false, QStringLiteral("AccCod IN ('1110','4110')"));
    f.run->RunReport();
    o = f.parse();
    const Book* b = bookOf(o, QStringLiteral("1110"));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->lines.size(), 2u);
    EXPECT_EQ(b->lines[0].second, QStringLiteral("Private donors")); // 4110
    EXPECT_EQ(b->lines[1].debit, QStringLiteral("Payee 4"));
    EXPECT_EQ(b->lines[1].contra, QStringLiteral("P110"));
    EXPECT_EQ(b->lines[1].marker, QStringLiteral("{b"));
    EXPECT_EQ(b->lines[1].second, QStringLiteral("School North"));
    b = bookOf(o, QStringLiteral("4110"));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->lines.size(), 4u); // vouchers 4 and 6, two lines each
    EXPECT_EQ(b->lines[1].contra, QStringLiteral("P110"));
    EXPECT_EQ(b->lines[1].marker, QString());
    EXPECT_EQ(b->lines[3].contra, QStringLiteral("P310"));
    EXPECT_EQ(b->lines[3].marker, QString());
    EXPECT_EQ(b->lines[3].second, QStringLiteral("Wells"));
}

TEST(BooksReport, NothingShownWhenTheRunEndsEarly)
{
    BooksFixture f;
    // a cancelled balance calculation: no output, the cursors as before
    f.balances.shows = true;
    f.balances.answer = [](const periods::BalanceJob&) {
        periods::BalanceResult r;
        r.outcome = periods::Cancelled;
        return r;
    };
    f.define('0', false);
    f.run->RunReport();
    EXPECT_TRUE(f.output.deliveries.empty());
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty()) << f.dialogs.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.dm->TblAcc.isOpen());
    EXPECT_EQ(f.dm->TblAcc.fileName(), QStringLiteral("KyoAcc.dbf"));
    EXPECT_FALSE(f.dm->TblAcc.exclusive());
    EXPECT_EQ(f.dm->TblVou.fileName(), QStringLiteral("KyoVou.dbf"));
    EXPECT_FALSE(f.dm->TblVou.exclusive());
    EXPECT_FALSE(f.run->flat().table().isOpen());

    // a tag list that tags no account ends silently too
    f.balances.answer = nullptr;
    f.balances.shows = false;
    f.define('0', false, QStringLiteral("@T  *0ZZZZ  "));
    f.run->RunReport();
    EXPECT_TRUE(f.output.deliveries.empty());
    EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
    EXPECT_EQ(f.dm->TblAcc.fileName(), QStringLiteral("KyoAcc.dbf"));
}

TEST(BooksReport, LineNumbersWrapAfter999)
{
    BooksFixture f(1001);
    f.define('0', false, QStringLiteral("AccCod IN ('6130','6120')"), true);
    f.run->RunReport();
    const Output o = f.parse();
    ASSERT_EQ(o.books.size(), 2u);
    for (const Book& b : o.books) {
        SCOPED_TRACE(b.code.toStdString());
        ASSERT_EQ(b.lines.size(), 1001u);
        EXPECT_EQ(b.lines[0].lineNumber, QStringLiteral("001"));
        EXPECT_EQ(b.lines[998].lineNumber, QStringLiteral("999"));
        EXPECT_EQ(b.lines[999].lineNumber, QStringLiteral("000"));
        EXPECT_EQ(b.lines[1000].lineNumber, QStringLiteral("001"));
    }
    expectBook(f, o, QStringLiteral("6130"), { QStringLiteral("6130") }, QStringLiteral("EUR"), false);
}

TEST(BooksReport, ColumnStrings)
{
    const bool none[5] = {};
    const bool third[5] = { false, false, false, true, false };
    using reports::BookVariant;
    struct Case {
        BookVariant variant;
        bool lineNumbers;
        const bool (&hidden)[5];
        const char* numbers;
        const char* widths;
        int total;
    };
    const Case cases[] = {
        { BookVariant::Standard, false, none, "01001405071012240618", "056035140175042112112068068007", 823 },
        { BookVariant::Standard, true, none, "2301001405071012240618", "021056035140175042112112068068007", 844 },
        { BookVariant::Extended1, false, third, "01000507091113151012240618", "056035147042042042000042112112068068007",
            781 },
        { BookVariant::Extended2, false, none, "01000507141012240618", "056035175042140112112068068007", 823 },
    };
    for (const Case& c : cases) {
        const reports::BookColumns got = reports::bookColumns(c.variant, c.lineNumbers, c.hidden);
        EXPECT_EQ(got.numbers, QString::fromLatin1(c.numbers));
        EXPECT_EQ(got.widths, QString::fromLatin1(c.widths));
        EXPECT_EQ(got.totalWidth, c.total);
    }
}

// Where the figures stand on the printed page: debit and credit in their
// columns (right-aligned), in every variant.
struct PdfOutput : reports::ReportOutput {
    QString path;
    int pages = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        pages = prepared.pageCount();
        QString error;
        const bool ok = reportengine::writePdf(prepared, path, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
};

TEST(BooksReport, PrintedFiguresStandInTheirColumns)
{
    BooksFixture f;
    PdfOutput pdf;
    f.deliverTo(pdf);
    // an earlier report left the shared layout otherwise
    f.run->flat().report().band(QStringLiteral("QRBDet"))->height = 40;
    f.run->flat().report().control(QStringLiteral("LblDat")).left = 1000;
    struct Case {
        char variant;
        double debitLeft; // units: the widths of the columns before the debit column
    };
    for (const Case& c : { Case { '0', 56 + 35 + 140 + 175 + 42 }, Case { '1', 56 + 35 + 147 + 5 * 42 },
             Case { '2', 56 + 35 + 175 + 42 + 140 } }) {
        SCOPED_TRACE(c.variant);
        pdf.path = f.root.path() + QStringLiteral("/books%1.pdf").arg(c.variant);
        const double debitLeft = test::unitsToPoints(c.debitLeft);
        const double debitRight = test::unitsToPoints(c.debitLeft + 112);
        f.define(c.variant, false, QStringLiteral("AccCod = '1110'"));
        f.run->RunReport();
        ASSERT_EQ(pdf.pages, 1);
        const auto words = test::pdfWords(pdf.path);
        auto find = [&](const QString& text, double above = -1) -> const test::PdfWord* {
            for (const auto& w : words)
                if (w.text == text && w.yMin > above)
                    return &w;
            return nullptr;
        };
        // the title: "Account 1110" ends where the debit column ends, the
        // account's description follows from there
        const test::PdfWord* title = find(QStringLiteral("1110"));
        ASSERT_NE(title, nullptr);
        EXPECT_GT(title->xMin, debitLeft);
        EXPECT_NEAR(title->xMax, debitRight, 3);
        const test::PdfWord* name = find(QStringLiteral("Current"));
        ASSERT_NE(name, nullptr);
        EXPECT_GT(name->xMin, debitRight);
        EXPECT_NEAR(name->yMin, title->yMin, 1);
        const test::PdfWord* carried = find(QStringLiteral("CARRIED"));
        ASSERT_NE(carried, nullptr);
        const double creditRight = test::unitsToPoints(c.debitLeft + 224);
        // the carried-forward 150.00 ends at the debit column's right edge
        const test::PdfWord* cf = nullptr;
        for (const auto& w : words)
            if (w.text == QLatin1String("150.00") && std::fabs(w.yMin - carried->yMin) < 2)
                cf = &w;
        ASSERT_NE(cf, nullptr);
        EXPECT_GT(cf->xMin, debitLeft);
        EXPECT_NEAR(cf->xMax, debitRight, 3);
        // the brought-forward 250.00 ends at the credit column's right edge
        const test::PdfWord* brought = find(QStringLiteral("BROUGHT"));
        ASSERT_NE(brought, nullptr);
        const test::PdfWord* bf = nullptr;
        for (const auto& w : words)
            if (w.text == QLatin1String("250.00") && std::fabs(w.yMin - brought->yMin) < 2)
                bf = &w;
        ASSERT_NE(bf, nullptr);
        EXPECT_NEAR(bf->xMax, creditRight, 3);
        // lines run down the page in book order
        EXPECT_LT(title->yMin, brought->yMin);
        EXPECT_NEAR(carried->yMin - brought->yMin, (c.variant == '2' ? 3 : 2) * 14 * 72.0 / 115.2, 0.5);
        // the print date stays on the page, before the page number
        const test::PdfWord* date = find(QStringLiteral("December"));
        ASSERT_NE(date, nullptr);
        // a portrait page: the page number ends within 837 units
        const test::PdfWord* page = find(QStringLiteral("Page"));
        ASSERT_NE(page, nullptr);
        EXPECT_LT(page->xMax, test::unitsToPoints(837) + 1);
        EXPECT_LT(date->xMax, page->xMin);
    }
}

} // namespace
