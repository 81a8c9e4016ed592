#include "engine/CodePage.h"
#include "engine/EngineError.h"
#include "engine/FieldCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace kyo::engine;

namespace {

struct FormatCase {
    double value;
    int width;
    int decimals;
    const char* text;  // nullptr: does not fit
};

std::string format(double v, int w, int d, bool* ok)
{
    std::string out(static_cast<size_t>(w), '?');
    *ok = FieldCodec::formatNumber(v, w, d, out.data());
    return out;
}

} // namespace

TEST(FieldCodec, NumbersAreRightAlignedWithExactDecimalsRoundedHalfAwayFromZero)
{
    const FormatCase cases[] = {
        {12.5, 8, 2, "   12.50"},
        {1.005, 6, 2, "  1.01"},          // the decimal a user typed, not its binary neighbour
        {2.675, 6, 2, "  2.68"},
        {-2.5, 4, 0, "  -3"},
        {2.5, 4, 0, "   3"},
        {0.5, 1, 0, "1"},
        {99.995, 6, 2, "100.00"},
        {-0.004, 5, 2, " 0.00"},          // no negative zero
        {0.0, 4, 2, "0.00"},
        {123456789012.34, 15, 2, "123456789012.34"},
        {1234567890123.45, 16, 2, "1234567890123.45"},  // every cent of 15 digits
        {-1234567890123.45, 17, 2, "-1234567890123.45"},
        {0.123456789, 12, 8, "  0.12345679"},
        {1e-9, 12, 8, "  0.00000000"},
        {9007199254740993.0, 17, 0, " 9007199254740992"},
        {7.0, 6, 0, "     7"},
        {100.0, 3, 0, "100"},
        {1000.0, 3, 0, nullptr},          // never a cut or starred number
        {99.995, 5, 2, nullptr},
        {-10.0, 2, 0, nullptr},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const std::string got = format(c.value, c.width, c.decimals, &ok);
        SCOPED_TRACE(std::to_string(c.value) + " N(" + std::to_string(c.width) + "," + std::to_string(c.decimals) + ")");
        if (c.text) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(got, c.text);
        } else {
            EXPECT_FALSE(ok);
        }
    }
}

TEST(FieldCodec, NumbersReadBackAsTheSameDouble)
{
    struct Case {
        const char* text;
        bool valid;
        double value;
    } cases[] = {
        {"   12.50", true, 12.5},  {"-.5", true, -0.5},   {"  +7", true, 7},     {"1e3", true, 1000},
        {"0.10", true, 0.1},       {"1234567890123.45", true, 1234567890123.45},
        {"        ", false, 0},   {"", false, 0},        {"*****", false, 0},   {"12 3", false, 0},
        {"-", false, 0},           {".", false, 0},       {"1.2.3", false, 0},   {"abc", false, 0},
        {"12345678901234567890", true, 12345678901234567890.0},
    };
    for (const auto& c : cases) {
        double v = -99;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FieldCodec::parseNumber(c.text, static_cast<int>(std::strlen(c.text)), v), c.valid);
        if (c.valid) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(FieldCodec, DatesAndLogicals)
{
    QDate d;
    EXPECT_TRUE(FieldCodec::parseDate("20051231", d));
    EXPECT_EQ(d, QDate(2005, 12, 31));
    for (const char* bad : {"        ", "00000000", "2005ab01", "20050230", "NotAYear"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(FieldCodec::parseDate(bad, d));
    }
    for (char c : {'T', 't', 'Y', 'y'})
        EXPECT_EQ(FieldCodec::parseLogical(c), 1);
    for (char c : {'F', 'f', 'N', 'n'})
        EXPECT_EQ(FieldCodec::parseLogical(c), 0);
    for (char c : {'?', ' ', '\0', 'x'})
        EXPECT_EQ(FieldCodec::parseLogical(c), -1);
}

TEST(FieldCodec, EncodeAndDecodeEveryFieldType)
{
    FieldList fields = {FieldDef::character(QStringLiteral("C"), 6), FieldDef::numeric(QStringLiteral("N"), 8, 2),
                        FieldDef::date(QStringLiteral("D")), FieldDef::logical(QStringLiteral("L"))};
    int offset = 1;
    for (auto& f : fields) {
        f.offset = offset;
        offset += f.length;
    }
    std::string rec(static_cast<size_t>(offset), ' ');
    const CodePage& page = CodePage::windows1252();
    const QString file = QStringLiteral("t.dbf");

    FieldCodec::encode(fields[0], Value(QStringLiteral("Müß")), rec.data(), page, file);
    FieldCodec::encode(fields[1], Value(-3.14159), rec.data(), page, file);
    FieldCodec::encode(fields[2], Value(QDate(2024, 2, 29)), rec.data(), page, file);
    FieldCodec::encode(fields[3], Value(true), rec.data(), page, file);
    EXPECT_EQ(rec, std::string(" M\xFC\xDF   ") + "   -3.1420240229T");

    EXPECT_EQ(FieldCodec::decode(fields[0], rec.data(), page).toString(), QStringLiteral("Müß"));
    EXPECT_DOUBLE_EQ(FieldCodec::decode(fields[1], rec.data(), page).toDouble(), -3.14);
    EXPECT_EQ(FieldCodec::decode(fields[2], rec.data(), page).toDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(FieldCodec::decode(fields[3], rec.data(), page).toBool());

    // null: blanks for C, N and D, '?' for L
    for (const auto& f : fields)
        FieldCodec::encode(f, Value(), rec.data(), page, file);
    EXPECT_EQ(rec, std::string(" ") + std::string(22, ' ') + "?");
    for (const auto& f : fields)
        EXPECT_TRUE(f.type == 'C' || FieldCodec::decode(f, rec.data(), page).isNull()) << f.name.toStdString();

    // values that cannot be stored are refused, naming the field
    EXPECT_THROW(FieldCodec::encode(fields[0], Value(QStringLiteral("Ж")), rec.data(), page, file), EngineError);
    EXPECT_THROW(FieldCodec::encode(fields[1], Value(123456.0), rec.data(), page, file), EngineError);
    EXPECT_THROW(FieldCodec::encode(fields[1], Value(QStringLiteral("twelve")), rec.data(), page, file), EngineError);
    EXPECT_THROW(FieldCodec::encode(fields[2], Value(QStringLiteral("31.02.2005")), rec.data(), page, file), EngineError);
    try {
        FieldCodec::encode(fields[0], Value(QStringLiteral("€ and Ж")), rec.data(), page, file);
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Ж")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("C")));
        EXPECT_EQ(e.file(), file);
    }
}

TEST(CodePage, DecodingKeepsEveryByteAndEncodesItBack)
{
    for (int number : {437, 850, 852, 866, 1250, 1251, 1252, 1253, 1257, 874}) {
        const CodePage* page = CodePage::byNumber(number);
        ASSERT_NE(page, nullptr) << number;
        char all[256];
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QString text = page->decode(all, 256);
        QByteArray back;
        ASSERT_EQ(page->encode(text, back), -1) << number;
        EXPECT_EQ(back, QByteArray(all, 256)) << number;
    }
    const CodePage& w = CodePage::windows1252();
    EXPECT_EQ(w.toUnicode(0x80), u'€');
    EXPECT_EQ(w.toUnicode(0x81), u'\u0081');  // undefined in 1252: the C1 code point of the same value
    EXPECT_EQ(CodePage::byNumber(1251)->toUnicode(0xC6), u'Ж');
    EXPECT_EQ(CodePage::byNumber(866)->toUnicode(0x86), u'Ж');
    QByteArray out;
    EXPECT_EQ(w.encode(u"abЖ", out), 2);
}

TEST(CodePage, LanguageDriverBytes)
{
    const std::pair<int, int> cases[] = {{0x01, 437}, {0x02, 850}, {0x03, 1252}, {0x57, 1252}, {0x58, 1252},
                                         {0x59, 1252}, {0x26, 866},  {0x65, 866},  {0x64, 852},  {0xC8, 1250},
                                         {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257}};
    for (auto [driver, page] : cases)
        EXPECT_EQ(CodePage::numberForLanguageDriver(static_cast<std::uint8_t>(driver)), page) << driver;
    EXPECT_FALSE(CodePage::numberForLanguageDriver(0x00).has_value());
    EXPECT_EQ(CodePage::languageDriverFor(1252), 0x03);
}
