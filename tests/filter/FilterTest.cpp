// The filter builder without its window: the assisted conditions, the value
// input per field type, the dictionary rows of a target, and the check that
// lets only a condition over the target table through.
#include "ProjectFixture.h"

#include "filter/FilterBuilder.h"
#include "filter/FilterCheck.h"
#include "engine/Query.h"
#include "engine/TextCase.h"
#include "store/TableLayouts.h"

#include <QTemporaryDir>

using namespace kyo;
using namespace kyo::filter;
using namespace kyo::test;

namespace
{

const FilterField payer {QStringLiteral("VOUWHO"), 'C', 20, 0, QStringLiteral("Payer/Payee")};
const FilterField amount {QStringLiteral("VOUAMT"), 'N', 15, 2, QStringLiteral("Amount")};
const FilterField date {QStringLiteral("VOUDAT"), 'D', 8, 0, QStringLiteral("Date")};
const FilterField flag {QStringLiteral("ACCHSB"), 'L', 1, 0, QStringLiteral("Has subaccounts")};

struct VoucherTable {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/KyoVou.dbf");
    VoucherTable(int rows = 3)
    {
        std::vector<Row> vouchers;
        for (int n = 1; n <= rows; ++n)
            vouchers.push_back(voucherRow(QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))));
        writeTable(path, store::voucherLayout(), vouchers);
        writeTable(dir.path() + QStringLiteral("/KyoAcc.dbf"), store::accountLayout(), {});
    }
};

} // namespace

TEST(AssistedCondition, EachFieldTypeIsPastedInItsForm)
{
    struct Case {
        QString expression; // before
        bool orConnector;
        const FilterField* field;
        FilterOperator op;
        QString value;
        bool caseSensitive;
        QString expected;
    };
    const std::vector<Case> cases {
        // case-insensitive text: the field and the value upper-cased
        {{}, false, &payer, FilterOperator::Like, QStringLiteral("ab%"), false, QStringLiteral("Upper(VOUWHO) LIKE 'AB%'")},
        {QStringLiteral("Upper(VOUWHO) LIKE 'AB%'"), true, &amount, FilterOperator::More, QStringLiteral("100"), true,
            QStringLiteral("Upper(VOUWHO) LIKE 'AB%' or VOUAMT > 100")},
        {{}, false, &payer, FilterOperator::Equal, QStringLiteral("O'Brien"), true, QStringLiteral("VOUWHO = 'O''Brien'")},
        {QStringLiteral("  VOUAMT > 1  "), false, &date, FilterOperator::LessOrEqual, QStringLiteral("31.12.2005"), false,
            QStringLiteral("VOUAMT > 1 and VOUDAT <= \"31.12.2005\"")},
        {{}, false, &amount, FilterOperator::NotEqual, QStringLiteral(" 1 234.50 "), false, QStringLiteral("VOUAMT <> 1234.50")},
        {{}, false, &amount, FilterOperator::MoreOrEqual, QStringLiteral("5"), false, QStringLiteral("VOUAMT >= 5")},
        {{}, false, &date, FilterOperator::Less, QStringLiteral("01.01.2006"), false, QStringLiteral("VOUDAT < \"01.01.2006\"")},
        // LIKE is for text only; a logical field compares with "=" alone
        {{}, false, &amount, FilterOperator::Like, QStringLiteral("5"), false, QStringLiteral("VOUAMT = 5")},
        {{}, false, &flag, FilterOperator::NotEqual, {}, false, QStringLiteral("ACCHSB = TRUE")},
    };
    for (const Case& c : cases) {
        const QString condition = assistedCondition(*c.field, c.op, c.value, c.caseSensitive);
        EXPECT_EQ(appendCondition(c.expression, c.orConnector, condition), c.expected);
    }
    EXPECT_EQ(assistedCondition(flag, FilterOperator::Equal, {}, false, false), QStringLiteral("ACCHSB = FALSE"));
}

TEST(AssistedCondition, OkPastesATypedValueButNotTheDateMasksDots)
{
    EXPECT_TRUE(valuePending(QStringLiteral("ab")));
    EXPECT_TRUE(valuePending(QStringLiteral("31.12.2005")));
    EXPECT_FALSE(valuePending(QStringLiteral("..")));
    EXPECT_FALSE(valuePending(QStringLiteral("  .  .    ")));
    EXPECT_FALSE(valuePending(QString()));
}

TEST(ValueInput, LabelAndMaskFollowTheFieldType)
{
    struct Case {
        FilterField field;
        bool caseSensitive;
        QString label;
        QString mask;
        bool caseShown;
        bool trueFalse;
    };
    const std::vector<Case> cases {
        {payer, false, QStringLiteral("Text to com&pare"), QStringLiteral(">") + QString(20, QLatin1Char('c')), true, false},
        {payer, true, QStringLiteral("Text to com&pare"), QString(20, QLatin1Char('c')), true, false},
        {date, false, QStringLiteral("Date to com&pare (dd.MM.yyyy)"), QStringLiteral("00.00.0000;1"), false, false},
        {flag, false, QStringLiteral("Select True or False"), QStringLiteral("#"), false, true},
        {amount, false, QStringLiteral("Value to com&pare"), QStringLiteral("############.##;1"), false, false},
        {{QStringLiteral("VOUUSR"), 'N', 6, 0, {}}, false, QStringLiteral("Value to com&pare"), QStringLiteral("######"),
            false, false},
    };
    for (const Case& c : cases) {
        const ValueInput input = valueInputFor(c.field, c.caseSensitive);
        EXPECT_EQ(input.label, c.label);
        EXPECT_EQ(input.mask, c.mask) << c.field.name.toStdString();
        EXPECT_EQ(input.caseSensitiveShown, c.caseShown);
        EXPECT_EQ(input.trueFalse, c.trueFalse);
    }
}

TEST(FilterBuilder, TheTargetsNameGivesItsDictionaryRows)
{
    const QString program = QStringLiteral(KYO_PROGRAM_DIR);
    // the dictionary read independently: its VO and AC rows in English
    std::map<QString, QStringList> expected;
    for (const Row& row : readTable(program + QStringLiteral("KyoDic.dbf")))
        if (row[5].toString().trimmed() == QStringLiteral("EN"))
            expected[row[4].toString().trimmed()] << row[0].toString().trimmed();
    for (const char* table : {"KyoVou.dbf", "KyoAcc.dbf", "KyoV1u.dbf"}) {
        FilterBuilder builder(QStringLiteral("/p/") + QString::fromLatin1(table), program, QStringLiteral("EN"));
        builder.loadDictionary();
        QStringList names;
        for (const FilterField& f : builder.fields())
            names << f.name;
        EXPECT_EQ(names, expected[builder.sourceCode().value_or(QString())]) << table;
        EXPECT_TRUE(builder.assistAvailable()) << table;
    }
    // a name too short for a source closes the builder; a missing dictionary leaves typing only
    EXPECT_FALSE(FilterBuilder(QStringLiteral("/p/K.dbf"), program, QStringLiteral("EN")).sourceCode());
    FilterBuilder lost(QStringLiteral("/p/KyoVou.dbf"), QStringLiteral("/nowhere/"), QStringLiteral("EN"));
    lost.loadDictionary();
    EXPECT_FALSE(lost.assistAvailable());
}

TEST(FilterCheck, ConditionsOverTheTargetPass)
{
    VoucherTable t;
    for (const char* condition : {"", "VOUAMT > 100", "Upper(VOUWHO) LIKE 'AB%' or VOUAMT > 100",
             "VOUDAT <= \"31.12.2005\"", "VOUNUM IN ('00001', '00002') AND NOT VOUCUR = 'USD'",
             "VOUWHO = 'O''Brien'", "(VOUAMT > 1 OR VOUAMT < 0) AND Lower(VOUDES) <> 'x'"})
        EXPECT_TRUE(filterIsValid(t.path, QString::fromUtf8(condition))) << condition;
}

TEST(FilterCheck, AnythingButAConditionOverTheTargetIsRefused)
{
    VoucherTable t;
    const char* hostile[] = {
        "VOUAMT > 0; DELETE FROM KyoVou",
        "VOUAMT > 0 --",
        "VOUAMT > 0 /* the rest */",
        "1=1) OR (1=1",
        "VOUAMT > 0) UNION SELECT * FROM KyoAcc WHERE (1=1",
        "VOUAMT > 0 UNION SELECT * FROM KyoAcc",
        "VOUNUM IN (SELECT ACCCOD FROM KyoAcc)",
        "EXISTS (SELECT 1 FROM KyoAcc)",
        "ACCCOD = '1'", // a field of another table
        "VOUAMT > 0 ORDER BY VOUAMT",
        "VOUAMT > 0 LIMIT 1",
        "load_extension('/tmp/x.so') = 1",
        "readfile('/etc/passwd') <> ''",
        "writefile('/tmp/x', 'y') = 1",
        "VOUAMT > (SELECT COUNT(*) FROM \"../other/KyoVou.dbf\")",
        "1 = 1; ATTACH DATABASE '/tmp/x.db' AS x",
        "VOUAMT > 0 AND 'unterminated",
        "VOUAMT >",
        "ATTACH",
        "PRAGMA writable_schema = 1",
        "VOUAMT = 1 INSERT INTO KyoVou SELECT * FROM KyoVou",
        "UPDATE KyoVou SET VOUAMT = 0",
        "VOUAMT = randomblob(1000000000)",
    };
    for (const char* condition : hostile) {
        QString reason;
        EXPECT_FALSE(filterIsValid(t.path, QString::fromUtf8(condition), &reason)) << condition;
        EXPECT_FALSE(reason.isEmpty()) << condition;
    }
    // nothing it refused changed the table
    EXPECT_EQ(readTable(t.path).size(), 3u);
}

// One upper-casing for the filter's value and the engine's Upper: a name
// with "ß" or any other letter of the table's code page (1252) is found
// however it is typed.
TEST(AssistedCondition, ACaseInsensitiveFilterFindsNamesWithEveryLetterOfTheCodePage)
{
    const QString names[] = {
        QStringLiteral("Bäckerei Groß"), QStringLiteral("Öl & Söhne"), QStringLiteral("Ærø Çafé"),
        QStringLiteral("Ñoño Ýdalir Þór"), QStringLiteral("straße µ"), QStringLiteral("Ÿvonne Œuvre Š"),
    };
    VoucherTable t(0);
    std::vector<Row> vouchers;
    int n = 0;
    for (const QString& name : names) {
        Row row = voucherRow(QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0')));
        row[store::VoucherField::VOUWHO] = name;
        vouchers.push_back(row);
    }
    writeTable(t.path, store::voucherLayout(), vouchers);
    // the folding keeps the length, so the value fits the field it came from
    EXPECT_EQ(engine::upperText(QStringLiteral("Bäckerei Groß")), QStringLiteral("BÄCKEREI GROß"));
    EXPECT_EQ(engine::lowerText(QStringLiteral("BÄCKEREI GROß")), QStringLiteral("bäckerei groß"));
    for (const QString& name : names) {
        for (const QString& typed : { name.toLower(), name, engine::upperText(name) }) {
            const QString condition = assistedCondition(payer, FilterOperator::Equal, typed, false);
            engine::Query q;
            q.setFolder(t.dir.path() + QLatin1Char('/'));
            q.setSql(QStringLiteral("SELECT VOUNUM FROM KyoVou WHERE ") + condition);
            q.open();
            int found = 0;
            for (q.first(); !q.eof(); q.next())
                ++found;
            EXPECT_EQ(found, 1) << condition.toStdString();
        }
    }
}

// What an assisted condition selects, run the way browsing and the reports
// run a filter: after " WHERE (" over the voucher table.
TEST(FilterSelection, EachConditionSelectsTheVouchersItSays)
{
    using namespace store::VoucherField;
    QTemporaryDir dir;
    struct Voucher {
        const char* number;
        const char* payer;
        QDate date;
        double amount;
        const char* currency;
    };
    const Voucher vouchers[] = {
        {"00001", "Abel", QDate(2005, 12, 30), 50, "EUR"},
        {"00002", "abbot", QDate(2005, 12, 31), 100, "EUR"},
        {"00003", "O'Brien", QDate(2006, 1, 1), 1234.5, "USD"},
        {"00004", "Zed", QDate(2006, 1, 2), 100.01, "EUR"},
        {"00005", "AB", QDate(2004, 6, 1), -5, "EUR"},
        {"00006", "Cab", QDate(2005, 12, 31), 5, "JPY"},
    };
    std::vector<Row> rows;
    for (const Voucher& v : vouchers) {
        Row row = voucherRow(QString::fromLatin1(v.number), v.date, v.amount);
        row[VOUWHO] = QString::fromLatin1(v.payer);
        row[VOUCUR] = QString::fromLatin1(v.currency);
        rows.push_back(row);
    }
    const QString table = dir.path() + QStringLiteral("/KyoVou.dbf");
    writeTable(table, store::voucherLayout(), rows);
    const FilterField currency {QStringLiteral("VOUCUR"), 'C', 3, 0, QStringLiteral("Currency")};

    struct Step {
        const FilterField* field;
        FilterOperator op;
        const char* value;
        bool caseSensitive;
        bool orConnector; // joins it to the step before when `joined`
        bool joined;
        QStringList selected;
    };
    using L = QStringList;
    const Step steps[] = {
        {&payer, FilterOperator::Like, "ab%", false, false, false, L {"00001", "00002", "00005"}},
        {&payer, FilterOperator::Like, "%b%", false, false, false, L {"00001", "00002", "00003", "00005", "00006"}},
        {&payer, FilterOperator::Like, "ab%", true, false, false, L {"00002"}},
        {&payer, FilterOperator::Equal, "O'Brien", true, false, false, L {"00003"}},
        {&payer, FilterOperator::Equal, "abel", true, false, false, L {}},
        {&payer, FilterOperator::Equal, "abel", false, false, false, L {"00001"}},
        {&payer, FilterOperator::NotEqual, "zed", false, false, false, L {"00001", "00002", "00003", "00005", "00006"}},
        {&amount, FilterOperator::More, "100", false, false, false, L {"00003", "00004"}},
        {&amount, FilterOperator::MoreOrEqual, "100", false, false, false, L {"00002", "00003", "00004"}},
        {&amount, FilterOperator::NotEqual, " 1 234.50 ", false, false, false, L {"00001", "00002", "00004", "00005", "00006"}},
        {&amount, FilterOperator::Less, "0", false, false, false, L {"00005"}},
        {&date, FilterOperator::LessOrEqual, "31.12.2005", false, false, false, L {"00001", "00002", "00005", "00006"}},
        {&date, FilterOperator::Less, "31.12.2005", false, false, false, L {"00001", "00005"}},
        {&date, FilterOperator::Equal, "31.12.2005", false, false, false, L {"00002", "00006"}},
        {&date, FilterOperator::More, "31.12.2005", false, false, false, L {"00003", "00004"}},
        // joined to the condition before: "and" narrows, "or" widens
        {&currency, FilterOperator::Equal, "EUR", true, false, true, L {"00004"}},
        {&amount, FilterOperator::Less, "0", false, true, true, L {"00004", "00005"}},
    };
    QString expression;
    for (const Step& s : steps) {
        const QString condition = assistedCondition(*s.field, s.op, QString::fromLatin1(s.value), s.caseSensitive);
        expression = s.joined ? appendCondition(expression, s.orConnector, condition) : condition;
        ASSERT_TRUE(filterIsValid(table, expression)) << expression.toStdString();
        engine::Query q;
        q.setFolder(dir.path() + QLatin1Char('/'));
        q.setSql(QStringLiteral("SELECT VOUNUM FROM KyoVou WHERE (") + expression + QStringLiteral("\n) ORDER BY VOUNUM"));
        q.open();
        QStringList numbers;
        for (q.first(); !q.eof(); q.next())
            numbers << q.field(u"VOUNUM").asString().trimmed();
        EXPECT_EQ(numbers, s.selected) << expression.toStdString();
    }
}
