// The vouchers report: the page plan from dictionary widths, and whole runs
// on the sample project whose lines, subtotals and totals are checked
// against sums made here from the voucher tables, and whose pages are read
// back from the PDF (pdftotext -bbox) and the XLSX (openpyxl).
#include "FlatFixture.h"
#include "support/GuiApplication.h"
#include "RunFixture.h"

#include "engine/EngineError.h"
#include "engine/Table.h"
#include "reportengine/PagePainter.h"
#include "reportengine/SpreadsheetExport.h"
#include "reports/ReportBuilders.h"
#include "reports/VoucherReport.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

using namespace kyo;
using kyo::test::RunFixture;

namespace {

void gui()
{
    kyo::test::guiApplication();
}

// Writes each delivered report as PDF and XLSX beside the project.
struct FileOutput : reports::ReportOutput {
    QString folder;
    int pages = 0;
    int count = 0;
    bool deliver(reportengine::Report&, reportengine::PreparedReport& prepared, const QString&, int) override
    {
        ++count;
        pages = prepared.pageCount();
        QString error;
        EXPECT_TRUE(reportengine::writePdf(prepared, folder + QStringLiteral("report.pdf"), &error)) << error.toStdString();
        EXPECT_TRUE(reportengine::writeXlsx(prepared, folder + QStringLiteral("report.xlsx"), &error))
            << error.toStdString();
        return true;
    }
};

// ---------------------------------------------------------------------------
// The page plan

struct PlanCase {
    const char* name;
    std::vector<int> widths; // dictionary widths of the fields a, b, c, ... in turn
    QString letters;
    bool tooWide;
    bool landscape;
};

TEST(VoucherPagePlan, WidthDecidesOrientationAndRefusal)
{
    const std::vector<PlanCase> cases = {
        { "130 is portrait", { 100, 30 }, QStringLiteral("ab"), false, false },
        { "131 is landscape", { 100, 31 }, QStringLiteral("ab"), false, true },
        { "180 is accepted", { 100, 80 }, QStringLiteral("ab"), false, true },
        { "181 is too wide", { 100, 81 }, QStringLiteral("ab"), true, true },
        // a field without a dictionary row (the third) adds nothing
        { "missing field", { 100, 80, -1 }, QStringLiteral("abc"), false, true },
        // no field with a dictionary row: nothing to divide by, the largest scale
        { "nothing chosen", { -1 }, QStringLiteral("a"), false, false },
    };
    for (const PlanCase& c : cases) {
        std::vector<reports::VoucherFieldInfo> infos;
        for (int w : c.widths)
            infos.push_back({ w, QStringLiteral("F"), QStringLiteral("f") });
        const auto plan = reports::planVoucherPage(c.letters, [&](int n) -> const reports::VoucherFieldInfo* {
            return n < int(infos.size()) && infos[std::size_t(n)].length >= 0 ? &infos[std::size_t(n)] : nullptr;
        });
        EXPECT_EQ(plan.tooWide, c.tooWide) << c.name;
        if (!c.tooWide) {
            EXPECT_EQ(plan.landscape, c.landscape) << c.name;
            EXPECT_EQ(plan.pageWidth, c.landscape ? 1232 : 837) << c.name;
            EXPECT_EQ(int(plan.columns.size()), plan.totalWidth > 0 ? 2 : 0) << c.name;
            EXPECT_TRUE(std::isfinite(plan.scale) && plan.scale > 0 && plan.scale <= 15) << c.name;
            EXPECT_LE(plan.fontSize, 11) << c.name;
        }
    }
}

TEST(VoucherPagePlan, ScaleFontAndShortenedColumns)
{
    // widths 5, 8, 10, 25, 12 on the fields a, b, g, f, h
    std::map<int, reports::VoucherFieldInfo> dic = {
        { 0, { 5, QStringLiteral("A"), {} } },
        { 1, { 8, QStringLiteral("B"), {} } },
        { 6, { 10, QStringLiteral("G"), {} } },
        { 5, { 25, QStringLiteral("F"), {} } },
        { 7, { 12, QStringLiteral("H"), {} } },
    };
    const auto plan = reports::planVoucherPage(QStringLiteral("abgfh"), [&](int n) -> const reports::VoucherFieldInfo* {
        const auto it = dic.find(n);
        return it == dic.end() ? nullptr : &it->second;
    });
    EXPECT_EQ(plan.totalWidth, 60);
    EXPECT_FALSE(plan.landscape);
    EXPECT_NEAR(plan.unlimitedScale, 837.0 / 60 * 1.15, 1e-4); // 16.04
    EXPECT_EQ(plan.fontSize, 11);                              // 13 before the limit
    EXPECT_FLOAT_EQ(plan.scale, 15);
    ASSERT_EQ(plan.columns.size(), 5u);
    // characters 5, 8, 10, then 25 shortened to 20 and 12 to 10
    const double lefts[] = { 0, 5, 13, 23, 43 };
    const double widths[] = { 5, 8, 10, 20, 10 };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(plan.columns[i].left, lefts[i] * 15) << i;
        EXPECT_EQ(plan.columns[i].width, widths[i] * 15) << i;
    }
    EXPECT_EQ(plan.labelAt, 23); // the description column
}

TEST(VoucherPagePlan, LabelPositionWithoutDescriptionColumn)
{
    struct Case {
        QString letters;
        std::vector<std::pair<int, int>> widths; // field, width
        int label;
    };
    const std::vector<Case> cases = {
        // amount at character 10, no currency: labels from 3
        { QStringLiteral("ad"), { { 0, 10 }, { 3, 10 } }, 3 },
        // currency right after the amount: four characters after it
        { QStringLiteral("adc"), { { 0, 10 }, { 3, 10 }, { 2, 3 } }, 25 },
        // currency 39 or more characters after the amount: 16 after the amount
        { QStringLiteral("adec"), { { 0, 2 }, { 3, 10 }, { 4, 50 }, { 2, 3 } }, 18 },
        // amount and currency far right: the first column
        { QStringLiteral("eadc"), { { 4, 30 }, { 0, 5 }, { 3, 10 }, { 2, 3 } }, 0 },
        // no amount: no label position
        { QStringLiteral("ab"), { { 0, 5 }, { 1, 8 } }, -1 },
    };
    for (const Case& c : cases) {
        std::map<int, reports::VoucherFieldInfo> dic;
        for (auto [field, width] : c.widths)
            dic[field] = { width, {}, {} };
        const auto plan = reports::planVoucherPage(c.letters, [&](int n) -> const reports::VoucherFieldInfo* {
            const auto it = dic.find(n);
            return it == dic.end() ? nullptr : &it->second;
        });
        EXPECT_EQ(plan.labelAt, c.label) << c.letters.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Whole runs

struct Voucher {
    QString number, currency, debit0, credit0, description;
    QDate date;
    double amount = 0;
};

// The period's vouchers, read here straight from both voucher tables.
std::vector<Voucher> periodVouchers(const QString& folder, QDate from, QDate until)
{
    std::vector<Voucher> out;
    for (const char* name : { "KyoVob.dbf", "KyoVou.dbf" }) {
        engine::Table t;
        t.setFolder(folder);
        t.setFileName(QString::fromLatin1(name));
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            Voucher v;
            v.date = t.field(u"VOUDAT").asDate();
            if (v.date < from || v.date > until)
                continue;
            v.number = t.field(u"VOUNUM").asString().trimmed();
            v.currency = t.field(u"VOUCUR").asString().trimmed();
            v.debit0 = t.field(u"VOUA0D").asString().trimmed();
            v.credit0 = t.field(u"VOUA0C").asString().trimmed();
            v.description = t.field(u"VOUDES").asString().trimmed();
            v.amount = t.field(u"VOUAMT").asFloat();
            out.push_back(v);
        }
    }
    return out;
}

// One line of the output table: its marker, label or heading, currency and amount.
struct Line {
    QString marker; // "" for a detail line, else the marker's two characters
    QString text;
    QString currency;
    double amount = 0;
};

std::vector<Line> outputLines(const QString& folder)
{
    std::vector<Line> lines;
    engine::Table t;
    t.setFolder(folder);
    t.setFileName(QStringLiteral("Nix1.dbf"));
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        const QString m = t.field(u"VOUB4C").asString();
        lines.push_back({ m.startsWith(QLatin1Char('{')) ? m.left(2) : QString(), t.field(u"VOUDES").asString().trimmed(),
            t.field(u"VOUCUR").asString().trimmed(), t.field(u"VOUAMT").asFloat() });
    }
    return lines;
}

// Changes every record of a project table in place.
void editEach(const QString& folder, const char* table, const std::function<void(engine::Table&)>& change)
{
    engine::Table t;
    t.setFolder(folder);
    t.setFileName(QString::fromLatin1(table));
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        t.edit();
        change(t);
        t.post();
    }
}

void expectLines(const std::vector<Line>& actual, const std::vector<Line>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].marker, expected[i].marker) << "line " << i;
        // vouchers of one group may come in any order
        if (!actual[i].marker.isEmpty()) {
            EXPECT_EQ(actual[i].text, expected[i].text) << "line " << i;
        }
        if (actual[i].marker == QLatin1String("{n")) {
            EXPECT_EQ(actual[i].currency, expected[i].currency) << "line " << i;
            EXPECT_NEAR(actual[i].amount, expected[i].amount, 0.006) << "line " << i;
        }
    }
}

const QDate kFrom(2024, 1, 1);
const QDate kUntil(2025, 12, 31);

// A definition: sorts, flags "gp1 gp2 details sb1 sb2", the period above,
// field letters and filter.
QString definition(char sort1, char sort2, const char* flags, const QString& fields, const QString& filter = {})
{
    QString d = QStringLiteral("V0") + QLatin1Char(sort1) + QLatin1Char(sort2);
    d += QLatin1Char(flags[0]);
    d += QLatin1Char(flags[1]);
    d += QLatin1Char(flags[2]);
    d += QLatin1Char(flags[3]);
    d += QLatin1Char(flags[4]);
    d += QStringLiteral("EURST01-01-2431-12-25  ") + fields;
    if (!filter.isEmpty())
        d += QStringLiteral("\\vh/") + filter;
    return d;
}

struct VoucherRun : RunFixture {
    FileOutput files;
    explicit VoucherRun(int vouchers) : RunFixture(vouchers)
    {
        files.folder = root.path() + QLatin1Char('/');
        makeRun(reports::reportBuilders(), &files);
    }
};

TEST(VoucherReport, TwoLevelsWithHeadingsSubtotalsAndTotalsPerCurrency)
{
    gui();
    VoucherRun f(300);
    // sort on the currency, then the debit account of series 0; amounts over 50
    f.definition = definition('C', 'T', "11111", QStringLiteral("abcdft"), QStringLiteral("VOUAMT > 50"));
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 1) << f.run->failure().toStdString() << f.dialogs.messageTexts().join('|').toStdString();

    // the expected lines, from the vouchers read here
    std::vector<Voucher> vouchers = periodVouchers(f.demo, kFrom, kUntil);
    std::erase_if(vouchers, [](const Voucher& v) { return !(v.amount > 50); });
    ASSERT_GT(vouchers.size(), 20u);
    std::stable_sort(vouchers.begin(), vouchers.end(), [](const Voucher& a, const Voucher& b) {
        return std::tie(a.currency, a.debit0) < std::tie(b.currency, b.debit0);
    });
    std::vector<Line> expected;
    std::map<QString, double> grand;
    std::set<QString> currencies;
    for (std::size_t i = 0; i < vouchers.size();) {
        const QString cur = vouchers[i].currency;
        currencies.insert(cur);
        expected.push_back({ QStringLiteral("{N"), cur, {}, 0 });
        double level1 = 0;
        while (i < vouchers.size() && vouchers[i].currency == cur) {
            const QString acc = vouchers[i].debit0;
            expected.push_back({ QStringLiteral("{N"), acc, {}, 0 });
            double level2 = 0;
            for (; i < vouchers.size() && vouchers[i].currency == cur && vouchers[i].debit0 == acc; ++i) {
                expected.push_back({ {}, vouchers[i].description, cur, vouchers[i].amount });
                level2 += vouchers[i].amount;
            }
            expected.push_back({ QStringLiteral("{n"), QStringLiteral("SubTotal"), cur, level2 });
            level1 += level2;
        }
        expected.push_back({ QStringLiteral("{n"), QStringLiteral("SUBTOTAL"), cur, level1 });
        expected.push_back({ QStringLiteral("{l"), {}, {}, 0 });
        grand[cur] += level1;
    }
    ASSERT_GE(currencies.size(), 2u); // totals of more than one currency, never mixed
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    // the grand totals in the order of the project's currency list
    engine::Table cur;
    cur.setFolder(f.demo);
    cur.setFileName(QStringLiteral("KyoCur.dbf"));
    cur.open();
    std::vector<QString> order;
    for (cur.first(); !cur.eof(); cur.next()) {
        const QString code = cur.field(u"CURNAM").asString().trimmed();
        if (std::find(order.begin(), order.end(), code) == order.end())
            order.push_back(code);
    }
    bool first = true;
    for (const QString& code : order) {
        if (!grand.count(code))
            continue;
        expected.push_back({ QStringLiteral("{n"), first ? QStringLiteral("Total") : QString(), code, grand[code] });
        first = false;
    }
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    expectLines(outputLines(f.demo), expected);

    // the printed page: widths a5 b8 c3 d19 f25 t6 = 66 characters, portrait,
    // G = 837 / 66 x 1.15; the description starts at character 5+8+3+1+15+1 = 33
    const double g = float(837.0f / 66.0f * 1.15f);
    const auto words = test::pdfWords(f.files.folder + QStringLiteral("report.pdf"));
    ASSERT_FALSE(words.empty());
    auto firstWord = [&](const QString& text) -> const test::PdfWord* {
        for (const auto& w : words)
            if (w.text == text)
                return &w;
        return nullptr;
    };
    const test::PdfWord* caption = firstWord(QStringLiteral("Description"));
    ASSERT_NE(caption, nullptr);
    EXPECT_NEAR(caption->xMin, test::unitsToPoints(std::round(33 * g)), 1.5);
    // the first heading (level 1) is indented one character past the label
    // column, the first level-2 heading two
    const test::PdfWord* heading = nullptr;
    for (const auto& w : words)
        if (w.page == 1 && w.text == *currencies.begin() && (!heading || w.yMin < heading->yMin))
            heading = &w;
    ASSERT_NE(heading, nullptr);
    EXPECT_NEAR(heading->xMin, test::unitsToPoints(std::round(34 * g)), 1.5);
    const test::PdfWord* sub = firstWord(QStringLiteral("SubTotal"));
    ASSERT_NE(sub, nullptr);
    EXPECT_NEAR(sub->xMin, test::unitsToPoints(std::round(35 * g)), 1.5);
    // amounts end at the right edge of the amount column (character 17, 15 wide)
    const test::PdfWord* total = firstWord(QStringLiteral("Total"));
    ASSERT_NE(total, nullptr);
    EXPECT_NEAR(total->xMin, test::unitsToPoints(std::round(36 * g)), 1.5);
    bool amountSeen = false;
    for (const auto& w : words)
        if (w.page == total->page && std::abs(w.yMin - total->yMin) < 1 && w.text.contains(QLatin1Char('.'))) {
            EXPECT_NEAR(w.xMax, test::unitsToPoints(std::round(17 * g) + std::round(15 * g)), 1.5);
            amountSeen = true;
        }
    EXPECT_TRUE(amountSeen);
    // the header names the report, the filter and the index
    EXPECT_NE(firstWord(QStringLiteral("Vouchers")), nullptr);
    EXPECT_NE(firstWord(QStringLiteral("Index")), nullptr);
    // the period text is whole on a portrait page, ending at its right edge
    const test::PdfWord* over = firstWord(QStringLiteral("over"));
    ASSERT_NE(over, nullptr);
    EXPECT_GT(over->xMin, test::unitsToPoints(300));
    bool untilSeen = false;
    for (const auto& w : words)
        if (w.page == 1 && std::abs(w.yMin - over->yMin) < 1 && w.text.contains(QStringLiteral("2025"))) {
            EXPECT_NEAR(w.xMax, test::unitsToPoints(837), 1.5);
            untilSeen = true;
        }
    EXPECT_TRUE(untilSeen);

    // the spreadsheet keeps the amounts as numbers: their sum is the details'
    // sum, the subtotals of both levels and the totals
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import openpyxl,sys\n"
                           "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                           "top=int(ws.auto_filter.ref.split(':')[0][1:])\n"
                           "head=[c.value for c in ws[top]]\n"
                           "col=head.index('Amount')\n"
                           "vals=[r[col].value for r in ws.iter_rows(min_row=top+1)]\n"
                           "nums=[v for v in vals if v is not None]\n"
                           "print(all(isinstance(v,(int,float)) for v in nums))\n"
                           "print(len(nums))\n"
                           "print(round(sum(nums),2))\n"
                           "rows=list(ws.iter_rows(min_row=top+1,values_only=True))\n"
                           "print(round(sum(r[col] for r in rows if r[0]=='detail' and r[col] is not None),2))\n"
                           "print(sum(1 for r in rows if r[0]=='total'))\n"
                           "print(sum(1 for r in rows if r[0]=='subtotal'))\n"),
            f.files.folder + QStringLiteral("report.xlsx") });
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 3) << py.readAllStandardError().toStdString();
    EXPECT_EQ(out[0], QStringLiteral("True"));
    int amountLines = 0;
    double sum = 0;
    for (const Line& l : expected)
        if (l.marker.isEmpty() || l.marker == QLatin1String("{n")) {
            ++amountLines;
            sum += l.amount;
        }
    EXPECT_EQ(out[1].toInt(), amountLines);
    EXPECT_NEAR(out[2].toDouble(), sum, 0.01 * amountLines);
    // the first column says what each line is: a filter on detail rows
    // sums the vouchers alone, the grand totals are totals
    ASSERT_GE(out.size(), 6);
    double details = 0;
    int amountTotals = 0;
    for (const Line& l : expected)
        if (l.marker.isEmpty())
            details += l.amount;
    for (const Line& l : expected)
        if (l.marker == QLatin1String("{n"))
            ++amountTotals;
    EXPECT_NEAR(out[3].toDouble(), details, 0.01 * amountLines);
    EXPECT_GT(out[4].toInt(), 0);
    EXPECT_EQ(out[4].toInt() + out[5].toInt(), amountTotals);
}

TEST(VoucherReport, CreditAccountSortFindsDebitedVouchersMirrored)
{
    gui();
    VoucherRun f(120);
    // descriptions of the full 20 characters: a heading is longer than the voucher text field
    editEach(f.demo, "KyoAcc.dbf", [](engine::Table& acc) {
        const QString d = acc.field(u"ACCDES").asString().trimmed() + QStringLiteral(" ....................");
        acc.field(u"ACCDES").setString(d.left(20));
    });
    // sort on the credit account of series 0, headings and subtotals, no details
    f.definition = definition('H', '@', "10010", QStringLiteral("acdh"));
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 1) << f.run->failure().toStdString();

    std::map<QString, QString> names;
    engine::Table acc;
    acc.setFolder(f.demo);
    acc.setFileName(QStringLiteral("KyoAcc.dbf"));
    acc.open();
    for (acc.first(); !acc.eof(); acc.next())
        if (acc.field(u"ACCSER").asString() == QLatin1String("0"))
            names[acc.field(u"ACCCOD").asString().trimmed()] = acc.field(u"ACCDES").asString().trimmed();
    // every voucher under its credit account, and negated under its debit account
    std::map<QString, std::map<QString, double>> byAccount;
    for (const Voucher& v : periodVouchers(f.demo, kFrom, kUntil)) {
        byAccount[v.credit0][v.currency] += v.amount;
        byAccount[v.debit0][v.currency] -= v.amount;
    }
    ASSERT_GT(byAccount.size(), 3u);
    std::vector<QString> order; // currency list order
    for (const Line& l : outputLines(f.demo))
        if (l.marker == QLatin1String("{n") && std::find(order.begin(), order.end(), l.currency) == order.end())
            order.push_back(l.currency);
    std::vector<Line> expected;
    for (const auto& [code, sums] : byAccount) {
        expected.push_back({ QStringLiteral("{N"), QString(code + QStringLiteral(", ") + names[code]).trimmed(), {}, 0 });
        bool first = true;
        for (const QString& c : order) {
            const auto it = sums.find(c);
            if (it == sums.end() || std::abs(it->second) <= 0.001)
                continue;
            expected.push_back({ QStringLiteral("{n"), first ? QStringLiteral("SUBTOTAL") : QString(), c, it->second });
            first = false;
        }
        expected.push_back({ QStringLiteral("{l"), {}, {}, 0 });
    }
    // the mirror balances every voucher: no total is left to print
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    expectLines(outputLines(f.demo), expected);
    // a heading holds the whole description, never cut to the voucher text's width
    bool longHeading = false;
    for (const Line& l : outputLines(f.demo))
        longHeading = longHeading || (l.marker == QLatin1String("{N") && l.text.size() > 25);
    EXPECT_TRUE(longHeading);
}

TEST(VoucherReport, TooWideIsRefusedAndNothingPrints)
{
    gui();
    VoucherRun f(20);
    f.dialogs.acceptPlainBoxes(true);
    // payer 20, description 25, five account names 24 each, both references 10: 185
    f.definition = definition('@', '@', "00100", QStringLiteral("efgikmoqy"));
    f.run->RunReport();
    EXPECT_EQ(f.files.count, 0);
    EXPECT_TRUE(f.dialogs.messageTexts().join('|').contains(QStringLiteral("Too wide to print")));
}

TEST(VoucherReport, CurrenciesWithoutDecimalsPrintWholeAmounts)
{
    gui();
    VoucherRun f(40);
    editEach(f.demo, "KyoCur.dbf", [](engine::Table& cur) { cur.field(u"CURDEC").setFloat(0); });
    // number, currency, amount: 5 + 3 + 1 + 15 + 1 = 25 characters, G = 15
    f.definition = definition('@', '@', "00100", QStringLiteral("acd"));
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 1) << f.run->failure().toStdString();
    const double right = test::unitsToPoints(9 * 15 + 15 * 15);
    int amounts = 0;
    static const QRegularExpression whole(QStringLiteral(R"(^-?\d{1,3}(,\d{3})*$)"));
    for (const auto& w : test::pdfWords(f.files.folder + QStringLiteral("report.pdf")))
        if (std::abs(w.xMax - right) < 1.5) {
            EXPECT_TRUE(whole.match(w.text).hasMatch()) << w.text.toStdString();
            ++amounts;
        }
    EXPECT_GE(amounts, 40);
}

TEST(VoucherReport, AnAccountNameLikeALineMarkerPrintsAsText)
{
    gui();
    VoucherRun f(30);
    editEach(f.demo, "KyoAcc.dbf", [](engine::Table& acc) {
        if (acc.field(u"ACCSER").asString() == QLatin1String("4"))
            acc.field(u"ACCDES").setString(QStringLiteral("{L ruled"));
    });
    // number, amount and the series-4 credit account's name (field 16, the marker column)
    f.definition = definition('@', '@', "00100", QStringLiteral("adq"));
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 1) << f.run->failure().toStdString();
    const auto lines = outputLines(f.demo);
    const auto vouchers = periodVouchers(f.demo, kFrom, kUntil);
    ASSERT_EQ(lines.size(), vouchers.size() + 2 + 3); // details, two thick rules, a total per currency
    const std::size_t rules = std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.marker == QLatin1String("{L"); });
    EXPECT_EQ(rules, 2u);
    EXPECT_TRUE(test::pdfWords(f.files.folder + QStringLiteral("report.pdf")).size() > vouchers.size());
    bool named = false;
    for (const auto& w : test::pdfWords(f.files.folder + QStringLiteral("report.pdf")))
        named = named || w.text == QLatin1String("{L");
    EXPECT_TRUE(named);
}

TEST(VoucherReport, EmptyPeriodPrintsOnlyTheRules)
{
    gui();
    VoucherRun f(20);
    QString d = definition('B', '@', "11111", QStringLiteral("abdf"));
    d.replace(QStringLiteral("01-01-2431-12-25"), QStringLiteral("01-01-3031-12-30"));
    f.definition = d;
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 1) << f.run->failure().toStdString();
    EXPECT_EQ(f.files.pages, 1);
    const auto lines = outputLines(f.demo);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].marker, QStringLiteral("{L"));
    EXPECT_EQ(lines[1].marker, QStringLiteral("{L"));
    // without an amount column only the closing rule
    f.definition = definition('B', '@', "11111", QStringLiteral("abf"));
    f.definition.period.from = definition::StoredDate(QDate(2030, 1, 1));
    f.definition.period.until = definition::StoredDate(QDate(2030, 12, 30));
    f.run->RunReport();
    EXPECT_EQ(outputLines(f.demo).size(), 1u);
}

} // namespace

namespace {

// A sort on any credit-side field (accounts and their names, series 0 to 4)
// or a filter naming one ("VouA4C", "VOUB0C", in any case) brings every
// voucher in a second time, mirrored; nothing else does.
TEST(VoucherReport, MirrorPassForCreditSortsAndFilters)
{
    gui();
    VoucherRun f(40);
    const std::size_t vouchers = periodVouchers(f.demo, kFrom, kUntil).size();
    ASSERT_GT(vouchers, 10u);
    struct Case {
        char sort;
        const char* filter;
        bool mirrored;
    };
    const Case cases[] = {
        { 'H', "", true },  // VOUA0C
        { 'I', "", true },  // VOUB0C
        { 'P', "", true },  // VOUA4C
        { 'Q', "", true },  // VOUB4C
        { 'G', "", false }, // VOURFC, just before them
        { 'R', "", false }, // VOUVAL, just after them
        { 'T', "", false }, // VOUA0D
        { 'X', "", false }, // VOUA4D
        { '@', "", false },
        { '@', "VouA4C <> 'x'", true },
        { '@', "VouB0C <> 'x'", true },
        { '@', "VouA4D <> 'x'", false },
        { '@', "VOUA4C <> 'x'", true }, // as the filter builder writes it
        { '@', "vouB2c <> 'x'", true },
    };
    for (const Case& c : cases) {
        f.definition = definition(c.sort, '@', "00100", QStringLiteral("ad"), QString::fromLatin1(c.filter));
        const int before = f.files.count;
        f.run->RunReport();
        ASSERT_EQ(f.files.count, before + 1) << c.sort << c.filter << f.run->failure().toStdString();
        std::size_t details = 0;
        double sum = 0;
        for (const Line& l : outputLines(f.demo))
            if (l.marker.isEmpty()) {
                ++details;
                sum += l.amount;
            }
        EXPECT_EQ(details, c.mirrored ? 2 * vouchers : vouchers) << c.sort << " " << c.filter;
        if (c.mirrored) {
            EXPECT_NEAR(sum, 0, 0.001) << c.sort << " " << c.filter; // each voucher and its negation
        }
    }
}

// With both levels sorted, a new level-1 value starts level 2 afresh even
// when its level-2 value is the one before: its heading again, and its own
// subtotals.
TEST(VoucherReport, ALevelOneChangeRestartsLevelTwo)
{
    gui();
    VoucherRun f(120);
    for (const char* table : { "KyoVou.dbf", "KyoVob.dbf" })
        editEach(f.demo, table, [](engine::Table& v) { v.field(u"VOURFC").setString(QStringLiteral("R1")); });
    // sort on the currency, then on the credit reference (the same everywhere)
    f.definition = definition('C', 'G', "11111", QStringLiteral("acdf"));
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 1) << f.run->failure().toStdString();

    std::vector<Voucher> vouchers = periodVouchers(f.demo, kFrom, kUntil);
    std::stable_sort(vouchers.begin(), vouchers.end(), [](const Voucher& a, const Voucher& b) { return a.currency < b.currency; });
    std::map<QString, double> sums;
    for (const Voucher& v : vouchers)
        sums[v.currency] += v.amount;
    ASSERT_GE(sums.size(), 2u);
    std::vector<Line> expected;
    for (const auto& [currency, sum] : sums) {
        expected.push_back({ QStringLiteral("{N"), currency, {}, 0 });
        expected.push_back({ QStringLiteral("{N"), QStringLiteral("R1"), {}, 0 });
        for (const Voucher& v : vouchers)
            if (v.currency == currency)
                expected.push_back({ {}, v.description, currency, v.amount });
        expected.push_back({ QStringLiteral("{n"), QStringLiteral("SubTotal"), currency, sum });
        expected.push_back({ QStringLiteral("{n"), QStringLiteral("SUBTOTAL"), currency, sum });
        expected.push_back({ QStringLiteral("{l"), {}, {}, 0 });
    }
    // a thick rule, the grand totals (their order is checked elsewhere), a thick rule
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    auto lines = outputLines(f.demo);
    ASSERT_GT(lines.size(), sums.size() + 1);
    std::vector<Line> totals(lines.end() - std::ptrdiff_t(sums.size()) - 1, lines.end() - 1);
    lines.erase(lines.end() - std::ptrdiff_t(sums.size()) - 1, lines.end() - 1);
    expectLines(lines, expected);
    for (const Line& t : totals) {
        EXPECT_EQ(t.marker, QStringLiteral("{n"));
        EXPECT_NEAR(t.amount, sums[t.currency], 0.006) << t.currency.toStdString();
    }

    // without an amount column (no subtotals): the headings alone
    f.definition = definition('C', 'G', "11100", QStringLiteral("acf"));
    f.run->RunReport();
    ASSERT_EQ(f.files.count, 2) << f.run->failure().toStdString();
    expected.clear();
    for (const auto& [currency, sum] : sums) {
        expected.push_back({ QStringLiteral("{N"), currency, {}, 0 });
        expected.push_back({ QStringLiteral("{N"), QStringLiteral("R1"), {}, 0 });
        for (const Voucher& v : vouchers)
            if (v.currency == currency)
                expected.push_back({ {}, v.description, currency, v.amount });
    }
    expected.push_back({ QStringLiteral("{L"), {}, {}, 0 });
    expectLines(outputLines(f.demo), expected);
}

// The header's filter line ends with the index line: "Index : " and the
// short caption of each sort field in brackets; none without a sort.
TEST(VoucherReport, IndexLineNamesTheSortFields)
{
    gui();
    struct HeaderOutput : reports::ReportOutput {
        QString filterLine;
        int count = 0;
        bool deliver(reportengine::Report& r, reportengine::PreparedReport&, const QString&, int) override
        {
            ++count;
            filterLine = r.control(QStringLiteral("LblFlt")).caption;
            return true;
        }
    } out;
    VoucherRun f(20);
    f.makeRun(reports::reportBuilders(), &out);
    // the short captions, read from the dictionary of the program folder
    auto shortCaption = [&](const char* field) {
        engine::Table dic;
        dic.setFolder(f.app.programFolder);
        dic.setFileName(QStringLiteral("KyoDic.dbf"));
        dic.open();
        for (dic.first(); !dic.eof(); dic.next())
            if (dic.field(u"FLDSRC").asString() == QLatin1String("V1")
                && dic.field(u"FLDLNG").asString().trimmed() == f.app.languageCode
                && dic.field(u"FIELD_NAME").asString().trimmed() == QLatin1String(field))
                return dic.value(7).toString().trimmed();
        return QString();
    };
    const QString currency = shortCaption("VOUCUR");
    const QString from0 = shortCaption("VOUA0D");
    ASSERT_FALSE(currency.isEmpty());
    ASSERT_FALSE(from0.isEmpty());
    struct Case {
        char sort1, sort2;
        QString filter, line;
    };
    const Case cases[] = {
        { 'C', '@', {}, QStringLiteral("Filter : \nIndex : (") + currency + QLatin1Char(')') },
        { 'C', 'T', QStringLiteral("VOUAMT > 50"),
            QStringLiteral("Filter : VOUAMT > 50\nIndex : (") + currency + QStringLiteral(")(") + from0 + QLatin1Char(')') },
        { 'T', '@', QStringLiteral("VOUAMT > 50"), QStringLiteral("Filter : VOUAMT > 50\nIndex : (") + from0 + QLatin1Char(')') },
        { '@', '@', QStringLiteral("VOUAMT > 50"), QStringLiteral("Filter : VOUAMT > 50") },
        { '@', '@', {}, QStringLiteral("Filter : ") },
    };
    for (const Case& c : cases) {
        f.definition = definition(c.sort1, c.sort2, "10100", QStringLiteral("acd"), c.filter);
        const int before = out.count;
        f.run->RunReport();
        ASSERT_EQ(out.count, before + 1) << c.sort1 << c.sort2;
        EXPECT_EQ(out.filterLine, c.line) << c.sort1 << c.sort2;
    }
}

// Cancel while the period's vouchers are read (a job of two statements, a
// stop taken before each): nothing is written, no word is said, and the
// next run shows the report.
TEST(VoucherReport, CancelAtAnyStepShowsNothing)
{
    gui();
    VoucherRun f(40);
    f.definition = definition('@', '@', "00100", QStringLiteral("acd"));
    for (const int step : { 1, 2 }) {
        SCOPED_TRACE(step);
        f.dialogs.jobs().stopAtStep(step);
        f.run->RunReport();
        EXPECT_TRUE(f.dialogs.jobs().outcome().stopped());
        EXPECT_EQ(f.files.count, 0);
        EXPECT_TRUE(f.run->failure().isEmpty()) << f.run->failure().toStdString();
        EXPECT_TRUE(f.dialogs.messageTexts().isEmpty());
    }
    f.dialogs.jobs().stopAtStep(0);
    f.run->RunReport();
    EXPECT_EQ(f.files.count, 1) << f.run->failure().toStdString();
    EXPECT_EQ(f.dialogs.jobs().titles().last(), f.run->ReportTitle());
}

// An output that fails as a full disk would the first time, inside the
// run, and writes the files after that.
struct FailingOnceOutput : FileOutput {
    int calls = 0;
    bool deliver(reportengine::Report& report, reportengine::PreparedReport& prepared, const QString& caption,
        int mode) override
    {
        if (calls++ == 0)
            throw engine::EngineError(QStringLiteral("no room left"));
        return FileOutput::deliver(report, prepared, caption, mode);
    }
};

// The flat layout is shared by the families: a vouchers run that fails
// after shaping it still leaves it as a fresh layout has it.
TEST(VoucherReport, AFailedRunLeavesTheSharedLayoutAsItWas)
{
    gui();
    VoucherRun f(30);
    f.dialogs.acceptPlainBoxes(true);
    FailingOnceOutput failing;
    failing.folder = f.files.folder;
    f.makeRun(reports::reportBuilders(), &failing);
    // few fields at a large scale: fonts, bands, mask and period all move
    f.definition = definition('C', '@', "10111", QStringLiteral("acdf"));
    f.run->RunReport();
    ASSERT_EQ(failing.calls, 1);
    EXPECT_FALSE(f.run->failure().isEmpty());

    reports::TFrmQ1V fresh;
    reports::TFrmQ1V& flat = f.run->flat();
    for (int n = 0; n < reports::TFrmQ1V::kColumns; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(flat.header(n).font.pointSize, fresh.header(n).font.pointSize);
        EXPECT_EQ(flat.header(n).height, fresh.header(n).height);
        EXPECT_EQ(flat.data(n).font.pointSize, fresh.data(n).font.pointSize);
        EXPECT_EQ(flat.data(n).height, fresh.data(n).height);
        EXPECT_EQ(flat.data(n).dateFormat, fresh.data(n).dateFormat);
        EXPECT_EQ(flat.data(n).mask, fresh.data(n).mask);
    }
    for (const char* band : { "QRBCol", "QRBDet" })
        EXPECT_EQ(flat.report().band(QString::fromLatin1(band))->height,
            fresh.report().band(QString::fromLatin1(band))->height)
            << band;
    EXPECT_EQ(flat.report().control(QStringLiteral("LblPer")).left, fresh.report().control(QStringLiteral("LblPer")).left);

    // and the next run prints as a first one would
    f.run->RunReport();
    EXPECT_EQ(failing.count, 1) << f.run->failure().toStdString();
}

} // namespace
