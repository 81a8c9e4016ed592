#include "users/UserEntry.h"
#include "users/PasswordCode.h"

#include <gtest/gtest.h>

using namespace kyo::users;

namespace
{

const QString kTitle = QStringLiteral("KYO TEST PROJECT");

QString stored(const char* name, int level, const char* password, const QString& title = kTitle)
{
    const auto entry = storedEntry(QString::fromUtf8(name), level, QString::fromUtf8(password), title);
    EXPECT_TRUE(entry.has_value());
    return entry.value_or(QString());
}

} // namespace

TEST(UserEntry, StoredFormKeepsNameAndLevelInFrontOfAnArgon2idHash)
{
    const QString entry = stored("Jürgen", 4, "geheim");
    EXPECT_EQ(entry.left(16), QStringLiteral("Jürgen         4"));
    EXPECT_TRUE(entry.mid(16).startsWith(QStringLiteral("$$argon2id$"))) << entry.toStdString();
    EXPECT_EQ(entryForm(entry), EntryForm::Stored);
    EXPECT_EQ(entryName(entry), QStringLiteral("Jürgen"));
    EXPECT_EQ(entryLevel(entry), 4);
    EXPECT_EQ(entryListLine(3, entry), QStringLiteral("3. Jürgen         4"));
    // the password is nowhere in the entry
    EXPECT_FALSE(entry.contains(QStringLiteral("geheim")));

    // the same password stored twice gives two entries, and both admit it
    const QString again = stored("Jürgen", 4, "geheim");
    EXPECT_NE(entry, again);
    EXPECT_EQ(checkPassword(entry, QStringLiteral("geheim"), kTitle), PasswordCheck::Admitted);
    EXPECT_EQ(checkPassword(again, QStringLiteral("geheim"), kTitle), PasswordCheck::Admitted);

    // levels outside 1 to 5 are never stored
    EXPECT_FALSE(storedEntry(QStringLiteral("Eve"), 0, QStringLiteral("pw"), kTitle).has_value());
    EXPECT_FALSE(storedEntry(QStringLiteral("Eve"), 6, QStringLiteral("pw"), kTitle).has_value());
}

TEST(UserEntry, AStoredEntryAdmitsOnlyItsPasswordInItsProjectWithItsNameAndLevel)
{
    const QString entry = stored("Admin", 3, "secret");
    QString raisedLevel = entry;
    raisedLevel[15] = QLatin1Char('5');
    QString renamed = entry;
    renamed.replace(0, 5, QStringLiteral("Eve  "));
    QString brokenHash = entry;
    brokenHash.chop(3);

    struct Case {
        const char* what;
        QString entry;
        const char* password;
        QString title;
        PasswordCheck expected;
    };
    const Case cases[] = {
        { "right password", entry, "secret", kTitle, PasswordCheck::Admitted },
        { "letter case of the password counts", entry, "Secret", kTitle, PasswordCheck::Refused },
        { "empty password", entry, "", kTitle, PasswordCheck::Refused },
        { "another project", entry, "secret", QStringLiteral("ANOTHER PROJECT"), PasswordCheck::Refused },
        { "level digit edited in the file", raisedLevel, "secret", kTitle, PasswordCheck::Refused },
        { "name edited in the file", renamed, "secret", kTitle, PasswordCheck::Refused },
        { "hash cut short", brokenHash, "secret", kTitle, PasswordCheck::Refused },
        { "free slot", QString(), "", kTitle, PasswordCheck::Refused },
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPassword(c.entry, QString::fromUtf8(c.password), c.title), c.expected) << c.what;
}

TEST(UserEntry, TheOlderFormAdmitsByItsCodeAndIsUpgradedWithNameAndLevelKept)
{
    // an older entry whose name keeps a leading blank: the upgrade must not
    // change the 16 characters the code bound
    const QString legacy = userEntry(QStringLiteral(" Old"), 4, 123, kTitle, QStringLiteral("oldpw"));
    ASSERT_EQ(legacy.size(), kLegacyEntryLength);
    EXPECT_EQ(entryForm(legacy), EntryForm::Legacy);
    EXPECT_EQ(checkPassword(legacy, QStringLiteral("oldpw"), kTitle), PasswordCheck::AdmittedUpgrade);
    EXPECT_EQ(checkPassword(legacy, QStringLiteral("wrong"), kTitle), PasswordCheck::Refused);
    EXPECT_EQ(checkPassword(legacy, QStringLiteral("oldpw"), QStringLiteral("OTHER")), PasswordCheck::Refused);

    EXPECT_FALSE(upgradedEntry(legacy, QStringLiteral("wrong"), kTitle).has_value());
    const auto upgraded = upgradedEntry(legacy, QStringLiteral("oldpw"), kTitle);
    ASSERT_TRUE(upgraded.has_value());
    EXPECT_EQ(upgraded->left(16), legacy.left(16));
    EXPECT_EQ(entryForm(*upgraded), EntryForm::Stored);
    EXPECT_EQ(checkPassword(*upgraded, QStringLiteral("oldpw"), kTitle), PasswordCheck::Admitted);
}

TEST(UserEntry, FormsOfSlotsAsTheHeaderMayHoldThem)
{
    const QString legacy = userEntry(QStringLiteral("Bob"), 2, 7, kTitle, QStringLiteral("pw"));
    QString letterInCode = legacy;
    letterInCode[20] = QLatin1Char('x');
    QString letterLevel = legacy;
    letterLevel[15] = QLatin1Char('A');
    struct Case {
        QString entry;
        EntryForm form;
        int level;
    };
    const Case cases[] = {
        { QString(), EntryForm::Free, 0 },
        { legacy, EntryForm::Legacy, 2 },
        { legacy.left(26), EntryForm::Damaged, 2 },
        { legacy + QLatin1Char('1'), EntryForm::Damaged, 2 },
        { letterInCode, EntryForm::Damaged, 2 },
        { letterLevel, EntryForm::Damaged, 0 },
        { QStringLiteral("               5123") + QStringLiteral("10000000"), EntryForm::Damaged, 5 }, // no name
        { QStringLiteral("Bob            3$not a hash"), EntryForm::Damaged, 3 },
        { QStringLiteral("Bob"), EntryForm::Damaged, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryForm(c.entry), c.form) << c.entry.toStdString();
        EXPECT_EQ(entryLevel(c.entry), c.level) << c.entry.toStdString();
    }
    // a free slot still has its line in the list
    EXPECT_EQ(entryListLine(5, QString()), QStringLiteral("5. ") + QString(16, QLatin1Char(' ')));
    EXPECT_EQ(paddedName(QStringLiteral("  a very long user name ")), QStringLiteral("a very long use"));
    EXPECT_EQ(paddedName(QStringLiteral("Eve")), QStringLiteral("Eve            "));
}
