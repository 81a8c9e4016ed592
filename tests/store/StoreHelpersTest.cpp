#include "ProjectFixture.h"

#include "support/ScriptedDialogs.h"
#include "store/StoreHelpers.h"
#include "users/PasswordCode.h"

using namespace kyo;
using namespace kyo::store;

TEST(PadRight, PadsOrCutsToExactlyTheWidth)
{
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        { "Rent", 8, "Rent    " },
        { "Rent", 4, "Rent" },
        { "Rental payment", 6, "Rental" },
        { "", 3, "   " },
        { "Rent", 0, "" },
        { "Rent", -2, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadRight(QString::fromLatin1(c.text), c.width), QString::fromLatin1(c.expected)) << c.text << c.width;
    // a cancelled voucher: the description padded to 24 characters and the caret
    EXPECT_EQ((PadRight(QStringLiteral("Rent"), 24) + QLatin1Char('^')).size(), 25);
}

TEST(NextVoucherNumber, FollowsTheHighestNumberWithFiveDigits)
{
    struct Case {
        int highest;
        const char* expected;
    };
    const Case cases[] = { { 0, "00001" }, { 41, "00042" }, { 119, "00120" }, { 9999, "10000" }, { 99998, "99999" },
        { 99999, "00000" }, { 100000, "00001" }, { -1, "00000" } };
    for (const Case& c : cases)
        EXPECT_EQ(NextVoucherNumber(c.highest), QLatin1String(c.expected)) << c.highest;
}

TEST(VoucherNumberValue, ReadsTheDigitsAndZeroForAnythingElse)
{
    EXPECT_EQ(voucherNumberValue(QStringLiteral("00120")), 120);
    EXPECT_EQ(voucherNumberValue(QStringLiteral("  007")), 7);
    EXPECT_EQ(voucherNumberValue(QStringLiteral("12a45")), 0);
    EXPECT_EQ(voucherNumberValue(QString()), 0);
}

TEST(PasswordCode, FollowsTheArithmeticOfTheCode)
{
    struct Case {
        int salt;
        const char* title;
        const char* text;
        const char* expected;
    };
    // a = salt mod 1000; a += i * code for the i-th title character;
    // a = (a * 256 + code) mod 0x7FFFFF for every text character; a + 10000000
    const Case cases[] = {
        { 5, "A", "x", "10018040" }, // 5 + 65 = 70; 70 * 256 + 120
        { 1234, "", "", "10000234" }, // only the salt, mod 1000
        { 5, "A", "xyz", "17895558" }, // the third character wraps the modulus
        { 0, "", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "12467237" },
        { 999, "KYO SAMPLE PROJECT", "5xsecretAdmin          ", "10233571" },
        { 42, "ÄÖÜ", "3xgeheimJürgen         ", "17085212" }, // Windows-1252 codes above 127
    };
    for (const Case& c : cases)
        EXPECT_EQ(users::PasswordCode(c.salt, QString::fromUtf8(c.title), QString::fromUtf8(c.text)),
            QLatin1String(c.expected))
            << c.text;
}

TEST(PasswordCode, AUserEntryLogsInWithTheRightPasswordOnly)
{
    const QString title = QStringLiteral("KYO SAMPLE PROJECT");
    const QString entry = users::userEntry(QStringLiteral("Admin"), 5, 999, title, QStringLiteral("secret"));
    ASSERT_EQ(entry.size(), 27);
    EXPECT_EQ(entry.left(15), QStringLiteral("Admin          "));
    EXPECT_EQ(entry.mid(15, 1), QStringLiteral("5"));
    EXPECT_EQ(entry.mid(16, 3), QStringLiteral("999"));
    EXPECT_EQ(entry.mid(19), QStringLiteral("10233571"));

    // the login: the code of the slot's salt, the title and level + "x" + password + the slot's name
    auto login = [&](const QString& password, const QString& projectTitle) {
        return users::PasswordCode(entry.mid(16, 3).toInt(), projectTitle,
                   entry.mid(15, 1) + QLatin1Char('x') + password + entry.left(15))
            == entry.mid(19);
    };
    EXPECT_TRUE(login(QStringLiteral("secret"), title));
    EXPECT_FALSE(login(QStringLiteral("Secret"), title));
    EXPECT_FALSE(login(QStringLiteral("secret"), QStringLiteral("ANOTHER PROJECT")));
    EXPECT_EQ(users::passwordText(5, QStringLiteral("secret"), QStringLiteral("Admin")),
        QStringLiteral("5xsecretAdmin          "));
    EXPECT_EQ(users::nextSalt(QStringLiteral("10233571")), 571);
    // a salt is stored with three digits
    EXPECT_EQ(
        users::userEntry(QStringLiteral("Eve"), 3, 7, title, QStringLiteral("pw")).mid(16, 3), QStringLiteral("007"));
}

TEST(PackTable, DropsDeletedRecordsAndGivesWayToAnotherHolder)
{
    test::Folder folder;
    const QString path = folder.file(QStringLiteral("KyoPre.dbf"));
    test::writeTable(path, predefinedReportLayout(),
        { { QStringLiteral("A"), QStringLiteral("One") }, { QStringLiteral("B"), QStringLiteral("Two") },
            { QStringLiteral("C"), QStringLiteral("Three") } });
    engine::Table table(QStringLiteral("TblPre"));
    table.setFolder(folder.path());
    table.setFileName(QStringLiteral("KyoPre.dbf"));
    table.open();
    table.locate(QStringLiteral("PRELET"), { QStringLiteral("B") });
    table.remove();

    {
        // another copy of the program holds the table: nothing happens, no error
        auto other = engine::DbfFile::open(path, engine::OpenMode::Shared);
        EXPECT_FALSE(PackTable(table));
        EXPECT_EQ(engine::DbfFile::open(path)->recordCount(), 3u);
    }
    EXPECT_TRUE(PackTable(table));
    EXPECT_FALSE(table.isOpen());
    EXPECT_FALSE(table.exclusive());
    const auto rows = test::readTable(path);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("A"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("C"));
    EXPECT_EQ(engine::DbfFile::open(path)->recordCount(), 2u);
}

TEST(BrowseForFolder, AsksTheFolderDialogWithTheFolderPreselected)
{
    platform::ScriptedDialogs dialogs;
    dialogs.answerFolder(QStringLiteral("/data/projects/"));
    dialogs.answerFolder(std::nullopt);
    EXPECT_EQ(BrowseForFolder(dialogs, QStringLiteral("Select a folder"), QStringLiteral("/data")),
        std::optional<QString>(QStringLiteral("/data/projects/")));
    EXPECT_EQ(BrowseForFolder(dialogs, QStringLiteral("Select a folder"), QStringLiteral("/data")), std::nullopt);
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[0].folder.title, QStringLiteral("Select a folder"));
    EXPECT_EQ(dialogs.records()[0].folder.folder, QStringLiteral("/data"));
}
