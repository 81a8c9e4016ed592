// The printed voucher, rendered to PDF and read back with pdftotext, and
// the print queue's walk.
#include "VoucherFixture.h"

#include "vouchers/VoucherPrintout.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <QStandardPaths>

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;
using vouchers::PrintoutData;

namespace
{

// The PDF's text, lines as pdftotext lays them out.
QStringList pdfLines(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// The words of the PDF with their left edges in points, as pdftotext -bbox
// reads them, line by line (words of one line share their top edge).
struct PdfWord {
    QString text;
    double left;
    double top;
};
std::vector<PdfWord> pdfWords(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(20000));
    std::vector<PdfWord> words;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// The words of the line that begins with the given word.
std::vector<PdfWord> pdfLineStartingWith(const std::vector<PdfWord>& words, const QString& first)
{
    for (const PdfWord& w : words) {
        if (w.text != first)
            continue;
        std::vector<PdfWord> line;
        for (const PdfWord& other : words)
            if (std::abs(other.top - w.top) < 2.0)
                line.push_back(other);
        std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.left < b.left; });
        return line;
    }
    return {};
}

QString pdfTitle(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(p.waitForFinished(20000));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Title:")))
            return line.mid(6).trimmed();
    return {};
}

// The first line holding the text, with runs of blanks made one; pdftotext
// may also join text that a tab stop puts only a few points apart, so
// lines are compared without blanks (sameText).
QString lineWith(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines)
        if (line.contains(text))
            return line.simplified();
    return {};
}

QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

#define EXPECT_SAME_TEXT(a, b) EXPECT_EQ(withoutBlanks(a), withoutBlanks(b))

PrintoutData sampleData()
{
    PrintoutData d;
    d.projectName = QStringLiteral("Demo project");
    d.number = QStringLiteral("00042");
    d.date = QDate(2025, 2, 3);
    d.valueDate = QDate(2025, 2, 4);
    d.payer = QStringLiteral("Smith");
    d.description = QStringLiteral("Office rent");
    d.user = QStringLiteral("3");
    d.amount = 1234567.5;
    d.currency = QStringLiteral("EUR");
    d.decimals = 2;
    d.series[0] = {QStringLiteral("Main"), QStringLiteral("600000"), QStringLiteral("Rent"), QStringLiteral("100000"),
        QStringLiteral("Bank EUR")};
    d.series[2] = {QStringLiteral("Second"), QStringLiteral("000000"), {}, QStringLiteral("000000"), {}};
    d.comments = {QStringLiteral("First comment"), QString(), QStringLiteral("Third comment")};
    d.printDate = QDate(2026, 12, 24);
    d.longDateFormat = QStringLiteral("dd MMMM yyyy ");
    return d;
}

} // namespace

TEST(VoucherPrintout, TheAmountShowsDecimalsOnlyForTwoDecimalCurrencies)
{
    struct Case {
        int decimals;
        double amount;
        const char* printed;
    };
    const Case cases[] = {{2, 1234567.5, "1,234,567.50 EUR"}, {0, 1234567.5, "1,234,568 EUR"},
        {3, 1234.25, "1,234 EUR"}, {2, 12.0, "12.00 EUR"}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        PrintoutData d = sampleData();
        d.decimals = c.decimals;
        d.amount = c.amount;
        vouchers::VoucherDocument document(d);
        const QString path = dir.filePath(QStringLiteral("v%1.pdf").arg(c.decimals));
        ASSERT_TRUE(vouchers::printToPdf(document, path).printed);
        const QString amountLine = lineWith(pdfLines(path), QStringLiteral("Amount"));
        EXPECT_TRUE(amountLine.endsWith(QString::fromLatin1(c.printed))) << amountLine.toStdString();
    }
}

// Something already standing under the file's name is no print-out: a
// failed write is reported, not taken for the voucher printed.
TEST(VoucherPrintout, AFileThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("taken.pdf"));
    ASSERT_TRUE(QDir().mkpath(path));
    vouchers::VoucherDocument document(sampleData());
    const vouchers::PrintService::Outcome outcome = vouchers::printToPdf(document, path);
    EXPECT_FALSE(outcome.printed);
    EXPECT_TRUE(outcome.pdfFile.isEmpty());
    EXPECT_TRUE(outcome.error.endsWith(path)) << outcome.error.toStdString();
}

TEST(VoucherPrintout, CarriesEveryLineTheTitleAndAnEmptyLineForAnUnnamedSeries)
{
    QTemporaryDir dir;
    vouchers::VoucherDocument document(sampleData());
    // the plain text keeps the paragraphs: series 1, 3 and 4 have no name
    const QStringList paragraphs = document.plainText().split(QChar(0x2029)).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    const int main = paragraphs.indexOf(QStringLiteral("Main\t:\t600000\tRent\t100000\tBank EUR"));
    ASSERT_GE(main, 0) << document.plainText().toStdString();
    EXPECT_EQ(paragraphs[main + 1], QString());
    EXPECT_EQ(paragraphs[main + 2], QStringLiteral("Second\t:\t000000\t\t000000\t"));
    EXPECT_EQ(paragraphs[main + 3], QString());
    EXPECT_EQ(paragraphs[main + 4], QString());

    const QString path = dir.filePath(QStringLiteral("v.pdf"));
    ASSERT_TRUE(vouchers::printToPdf(document, path).printed);
    EXPECT_EQ(pdfTitle(path), QStringLiteral("00042"));
    const QStringList lines = pdfLines(path);
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Demo project")), QStringLiteral("Demo project"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("VOUCHER")), QStringLiteral("VOUCHER"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Voucher No.")),
        QStringLiteral("Voucher No. : 00042 Voucher date : 03 February 2025"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Payer/Payee")),
        QStringLiteral("Payer/Payee : Smith Value date : 04 February 2025"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Description")), QStringLiteral("Description : Office rent User : 3"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("From")), QStringLiteral("From . . . To . . ."));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Main")), QStringLiteral("Main : 600000 Rent 100000 Bank EUR"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("First comment")), QStringLiteral("Comment : First comment"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Third comment")), QStringLiteral("Third comment"));
    EXPECT_SAME_TEXT(lineWith(lines, QStringLiteral("Signature")),
        QStringLiteral("Signature(s) : Print Date : 24 December 2026"));
    EXPECT_FALSE(lineWith(lines, QStringLiteral("=======")).isEmpty());
}

// The tab stops stand where the layout says, in points from the start of the
// paragraph: codes never run into descriptions and the colons keep their column.
TEST(VoucherPrintout, TabStopsStandAtTheirPointPositions)
{
    QTemporaryDir dir;
    vouchers::VoucherDocument document(sampleData());
    const QString path = dir.filePath(QStringLiteral("tabs.pdf"));
    ASSERT_TRUE(vouchers::printToPdf(document, path).printed);
    const std::vector<PdfWord> words = pdfWords(path);
    struct Case {
        const char* first;
        std::vector<std::pair<const char*, double>> expected; // word, points from the line's start
    };
    const Case cases[] = {
        {"Main", {{":", 80}, {"600000", 85}, {"Rent", 130}, {"100000", 280}, {"Bank", 330}}},
        {"Voucher", {{":", 80}, {"00042", 85}, {"03", 400}}},
        {"Payer/Payee", {{":", 80}, {"Smith", 85}, {"04", 400}}},
        {"Signature(s)", {{":", 80}, {"24", 400}}},
    };
    for (const Case& c : cases) {
        const std::vector<PdfWord> line = pdfLineStartingWith(words, QString::fromLatin1(c.first));
        ASSERT_FALSE(line.empty()) << c.first;
        const double start = line.front().left;
        for (const auto& [text, points] : c.expected) {
            const auto found = std::find_if(line.begin() + 1, line.end(),
                [&, t = text](const PdfWord& w) { return w.text == QString::fromLatin1(t); });
            QStringList seen;
            for (const PdfWord& w : line)
                seen << QStringLiteral("%1@%2").arg(w.text).arg(w.left - start);
            ASSERT_NE(found, line.end()) << c.first << ": " << text << " in " << seen.join(QLatin1Char(' ')).toStdString();
            EXPECT_NEAR(found->left - start, points, 1.0) << c.first << ": " << text;
        }
    }
}

TEST(PrintQueue, PrintsFromTheStartingNumberAndDeletesWhatItPrinted)
{
    VoucherFixture f;
    const std::vector<Row> current = f.current();
    ASSERT_GE(current.size(), 3u);
    const QString n1 = trimmed(current[0][VOUNUM]), n2 = trimmed(current[1][VOUNUM]), n3 = trimmed(current[2][VOUNUM]);
    writeTable(f.project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(),
        {{n1, QString(), QString(), QString()}, {n2, QStringLiteral("c1"), QString(), QString()},
            {n3, QString(), QString(), QStringLiteral("c3")}});
    f.printing->PrintQueue(n2);
    const auto left = f.queue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(trimmed(left[0][0]), n1);
    EXPECT_TRUE(QFile::exists(f.pdfFolder + QStringLiteral("voucher-") + n2 + QStringLiteral(".pdf")));
    EXPECT_TRUE(QFile::exists(f.pdfFolder + QStringLiteral("voucher-") + n3 + QStringLiteral(".pdf")));
    EXPECT_TRUE(lineWith(pdfLines(f.pdfFolder + QStringLiteral("voucher-") + n3 + QStringLiteral(".pdf")),
        QStringLiteral("c3")).endsWith(QStringLiteral("c3")));
    // a number that is not queued prints nothing
    f.printing->PrintQueue(QStringLiteral("99998"));
    EXPECT_EQ(f.queue().size(), 1u);
}

TEST(PrintQueue, AsksByLevelAndOnlyLevelFourAndUpMayEmptyItAfterASecondQuestion)
{
    // nullopt: the user presses Escape
    using Press = std::optional<platform::Answer>;
    struct Case {
        int level;
        std::vector<Press> presses;
        bool cancelOffered;
        size_t left;
        size_t questions;
    };
    const Case cases[] = {
        {5, {platform::Answer::Cancel, platform::Answer::Yes}, true, 0, 2},
        {5, {platform::Answer::Cancel, platform::Answer::No}, true, 2, 2},
        // Escape answers No: nothing printed, nothing emptied
        {5, {Press()}, true, 2, 1},
        {4, {platform::Answer::No}, true, 2, 1},
        {3, {platform::Answer::No}, false, 2, 1},
        {3, {platform::Answer::Yes}, false, 0, 1},
    };
    for (const Case& c : cases) {
        VoucherFixture f;
        const std::vector<Row> current = f.current();
        writeTable(f.project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(),
            {{trimmed(current[0][VOUNUM])}, {trimmed(current[1][VOUNUM])}});
        f.app.userLevel = c.level;
        for (const Press& p : c.presses) {
            if (p)
                f.dialogs.answer(*p);
            else
                f.dialogs.pressEscape();
        }
        f.dialogs.acceptPlainBoxes(true);
        f.printing->PrintQueue();
        const auto asked = f.dialogs.messages();
        ASSERT_GE(asked.size(), c.questions) << c.level;
        EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("There are still 2 vouchers to be printed\nDo you want")));
        EXPECT_EQ(asked[0].text.contains(QStringLiteral("(Press <Cancel> to empty the queue)")), c.cancelOffered);
        EXPECT_EQ(asked[0].buttons, c.cancelOffered ? platform::Buttons::YesNoCancel : platform::Buttons::YesNo);
        if (c.questions == 2) {
            EXPECT_TRUE(asked[1].text.startsWith(QStringLiteral("Empty the print queue?")));
            EXPECT_EQ(asked[1].defaultAnswer, platform::Answer::No);
        }
        EXPECT_EQ(f.queue().size(), c.left) << c.level;
        EXPECT_EQ(f.dialogs.pendingAnswers(), 0) << c.level;
    }
}

TEST(PrintQueue, SaysWhereThePrintedFilesWent)
{
    VoucherFixture f;
    const std::vector<Row> current = f.current();
    const QString n1 = trimmed(current[0][VOUNUM]), n2 = trimmed(current[1][VOUNUM]);
    writeTable(f.project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(), {{n1}, {n2}});
    f.dialogs.acceptPlainBoxes(true);
    f.printing->PrintQueue(n1);
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("2 vouchers printed to the folder ") + f.pdfFolder);
    f.dialogs.clear();
    writeTable(f.project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(), {{n2}});
    f.printing->PrintQueue(n2);
    ASSERT_EQ(f.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.dialogs.messages()[0].text,
        QStringLiteral("Voucher printed to ") + f.pdfFolder + QStringLiteral("voucher-") + n2 + QStringLiteral(".pdf"));
}

TEST(PrintQueue, ASecondUserGetsTryLaterAndNothingIsPrinted)
{
    VoucherFixture f;
    writeTable(f.project + QStringLiteral("KyoVpr.dbf"), store::printQueueLayout(),
        {{trimmed(f.current()[0][VOUNUM])}});
    auto held = engine::DbfFile::open(f.project + QStringLiteral("KyoVpr.dbf"), engine::OpenMode::Shared);
    f.printing->PrintQueue();
    const auto asked = f.dialogs.messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(asked[0].text, QStringLiteral("Another user is editing TblVpr \nTry later"));
    EXPECT_EQ(f.queue().size(), 1u);
    EXPECT_FALSE(f.dm->TblVpr.exclusive());
}

TEST(VoucherPrintout, TheFileNameOfAPdfStaysInsideItsFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"00042", "voucher-00042.pdf"},
        {"../..", "voucher-_____.pdf"},
        {"a/b\\c", "voucher-a_b_c.pdf"},
        {" 0001 ", "voucher-0001.pdf"},
    };
    for (auto [number, name] : cases)
        EXPECT_EQ(kyo::vouchers::pdfFileName(QString::fromUtf8(number)), QString::fromUtf8(name)) << number;
}
