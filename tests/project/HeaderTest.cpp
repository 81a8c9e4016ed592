#include "core/AppState.h"
#include "core/IniFile.h"
#include "support/ScriptedDialogs.h"
#include "store/ProjectSession.h"
#include "store/TDM1.h"
#include "store/LegacyHeader.h"
#include "store/ProjectHeader.h"
#include "users/PasswordCode.h"
#include "users/UserEntry.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <gtest/gtest.h>

using namespace kyo::store;

namespace {

const QDate kToday(2026, 12, 24);

QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One entry of a memory-variable file.
QByteArray memEntry(const char* name, char type, const QByteArray& value)
{
    QByteArray block(32, '\0');
    std::memcpy(block.data(), name, std::strlen(name));
    block[11] = static_cast<char>(type | 0x80);
    block[16] = static_cast<char>(value.size());
    return block + value;
}

QByteArray doubleBytes(double v)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

} // namespace

TEST(ProjectHeader, MissingKeysTakeTheirDefaults)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const ProjectHeader none = readHeader(folder, kToday);
    EXPECT_EQ(none.preferences, QStringLiteral("TNLXma"));
    EXPECT_EQ(none.budgetRateDate, dayNumber(kToday) + 1000);
    EXPECT_EQ(none.workingDate, 0);
    EXPECT_FALSE(none.closed);

    writeFile(folder + QStringLiteral("KyoMem.ini"), "[Project]\r\nh_Conf=TN\r\nh_Peri=3\r\nh_DBud=40000\r\n");
    const ProjectHeader some = readHeader(folder, kToday);
    EXPECT_EQ(some.preferences, QStringLiteral("TN----"));
    EXPECT_EQ(some.monthsPerPeriod, 3);
    EXPECT_EQ(some.budgetRateDate, 40000);
}

TEST(ProjectHeader, RoundTripKeepsSeriesSpacesAndTheBackupKeys)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("KYOMEM.INI"), "[Project]\r\nBakPat=/backups/\r\nBakFil=Demo00.zip\r\n");
    ProjectHeader h = ProjectHeader::defaults(kToday);
    h.title = QStringLiteral("DEMO PROJECT");
    h.closed = true;
    h.series[0] = QStringLiteral("   Main       ");
    h.series[2] = QStringLiteral("TEI Promessi  ");
    h.users[0] = QStringLiteral("ADMIN          5$argon");
    h.currency = QStringLiteral("EUR");
    h.workingDate = dayNumber(QDate(2005, 3, 15));
    h.projectCode = QStringLiteral("*100000");
    h.monthsPerPeriod = 1;
    h.setupState = 2;
    QString error;
    ASSERT_TRUE(writeHeader(folder, h, nullptr, &error)) << error.toStdString();

    const ProjectHeader back = readHeader(folder, kToday);
    EXPECT_EQ(back.title, h.title);
    EXPECT_TRUE(back.closed);
    EXPECT_EQ(back.series, h.series);
    EXPECT_EQ(back.users, h.users);
    EXPECT_EQ(back.currency, h.currency);
    EXPECT_EQ(dateOfDayNumber(back.workingDate), QDate(2005, 3, 15));
    EXPECT_EQ(back.projectCode, h.projectCode);
    EXPECT_EQ(back.setupState, 2);

    const QByteArray text = readFile(folder + QStringLiteral("KYOMEM.INI"));
    EXPECT_TRUE(text.contains("BakPat=/backups/\r\n"));
    EXPECT_TRUE(text.contains("h_Cod0=\"   Main       \"\r\n"));
    // the header's own order
    const char* order[] = {"h_Clos", "h_Proj", "h_Cod0", "h_Cod4", "h_Pas1", "h_Pas5", "h_Conf",
                           "h_Cur", "h_Date", "h_DBud", "h_Fosc", "h_Peri", "h_Niew"};
    qsizetype last = -1;
    for (const char* key : order) {
        const qsizetype at = text.indexOf(QByteArray(QByteArray(key) + '='));
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST(ProjectHeader, EveryValueReadsBackExactly)
{
    // The title is part of every password hash: a title that changed on its
    // first write would lock every user out.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    for (const char* title : {"ACME PROJECT ", " ACME", "'ACME'", "\"ACME\"", "\"ACME", "'", "A = B", "", "PLAIN"}) {
        SCOPED_TRACE(title);
        ProjectHeader h = ProjectHeader::defaults(kToday);
        h.title = QString::fromUtf8(title);
        h.currency = QString::fromUtf8(title).left(3);
        h.projectCode = QString::fromUtf8(title);
        // the older code form: as bound to the title as the stored one, and quick
        h.users[0] = kyo::users::userEntry(QStringLiteral("ADMIN"), 5, 7, h.title, QStringLiteral("secret"));
        ASSERT_TRUE(writeHeader(folder, h));
        const ProjectHeader once = readHeader(folder, kToday);
        EXPECT_EQ(once.title, h.title);
        EXPECT_EQ(once.currency, h.currency);
        EXPECT_EQ(once.projectCode, h.projectCode);
        // and again after a second write of what was read
        ASSERT_TRUE(writeHeader(folder, once));
        const ProjectHeader twice = readHeader(folder, kToday);
        EXPECT_EQ(twice.title, h.title);
        EXPECT_NE(kyo::users::checkPassword(twice.users[0], QStringLiteral("secret"), twice.title),
                  kyo::users::PasswordCheck::Refused);
    }
}

TEST(ProjectHeader, AHashMadeFromAnOlderFileStillOpensAfterAWrite)
{
    // A header another program wrote with the title in quotes reads as it
    // always did; a write keeps that title, so the users' hashes still fit.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("KyoMem.ini"), "[Project]\r\nh_Proj=\"ACME PROJECT \"\r\nh_Clos=0\r\n");
    ProjectHeader h = readHeader(folder, kToday);
    ASSERT_EQ(h.title, QStringLiteral("ACME PROJECT "));
    h.users[0] = *kyo::users::storedEntry(QStringLiteral("ADMIN"), 5, QStringLiteral("pw"), h.title);
    ASSERT_TRUE(writeHeader(folder, h));
    h.closed = true;
    ASSERT_TRUE(writeHeader(folder, h));
    const ProjectHeader back = readHeader(folder, kToday);
    EXPECT_EQ(back.title, QStringLiteral("ACME PROJECT "));
    EXPECT_NE(kyo::users::checkPassword(back.users[0], QStringLiteral("pw"), back.title),
              kyo::users::PasswordCheck::Refused);
}

TEST(ProjectHeader, AWriteKeepsWhatAnotherCopyChangedMeanwhile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("KyoMem.ini"), "[Project]\r\nBakPat=/b/\r\n");
    ProjectHeader first = ProjectHeader::defaults(kToday);
    first.title = QStringLiteral("SHARED");
    first.users[0] = QStringLiteral("old entry");
    ASSERT_TRUE(writeHeader(folder, first));

    // two copies open the project
    const ProjectHeader readByA = readHeader(folder, kToday);
    const ProjectHeader readByB = readHeader(folder, kToday);
    ProjectHeader a = readByA;
    ProjectHeader b = readByB;
    // A sets a new password and closes the period; B changes the working date
    a.users[0] = QStringLiteral("new entry");
    a.closed = true;
    ASSERT_TRUE(writeHeader(folder, a, nullptr, nullptr, &readByA));
    b.workingDate = 40000;
    ASSERT_TRUE(writeHeader(folder, b, nullptr, nullptr, &readByB));

    const ProjectHeader now = readHeader(folder, kToday);
    EXPECT_EQ(now.users[0], QStringLiteral("new entry"));
    EXPECT_TRUE(now.closed);
    EXPECT_EQ(now.workingDate, 40000);
    EXPECT_EQ(now.title, QStringLiteral("SHARED"));
    EXPECT_TRUE(readFile(folder + QStringLiteral("KyoMem.ini")).contains("BakPat=/b/\r\n"));
}

TEST(ProjectHeader, TwoCopiesClosingOneAfterTheOtherKeepBothChanges)
{
    // copy A sets a password and closes the period, copy B closes later
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    ProjectHeader first = ProjectHeader::defaults(kToday);
    first.title = QStringLiteral("SHARED");
    ASSERT_TRUE(writeHeader(folder, first));
    struct Copy {
        kyo::app::AppState app;
        kyo::platform::ScriptedDialogs dialogs;
        std::unique_ptr<TDM1> dm;
        std::unique_ptr<ProjectSession> session;
        explicit Copy(const QString& folder)
        {
            app.projectFolder = folder;
            app.today = kToday;
            dm = std::make_unique<TDM1>(app, dialogs);
            session = std::make_unique<ProjectSession>(app, *dm, dialogs);
            session->ReadHeader();
        }
    };
    Copy a(folder);
    Copy b(folder);
    a.session->header.users[0] = QStringLiteral("A's new entry");
    a.session->header.closed = true;
    ASSERT_TRUE(a.session->WriteHeader());
    b.session->header.workingDate = 40000;
    ASSERT_TRUE(b.session->WriteHeader());
    const ProjectHeader now = readHeader(folder, kToday);
    EXPECT_EQ(now.users[0], QStringLiteral("A's new entry"));
    EXPECT_TRUE(now.closed);
    EXPECT_EQ(now.workingDate, 40000);
    // and B's copy knows of A's changes from its write on
    EXPECT_TRUE(b.session->header.closed);
    EXPECT_EQ(b.session->header.users[0], QStringLiteral("A's new entry"));
}

TEST(LegacyHeader, ConvertsEveryKindOfValue)
{
    QTemporaryDir dir;
    const QString mem = dir.path() + QStringLiteral("/KYOMEM.MEM");
    QByteArray bytes;
    bytes += memEntry("H_PROJ", 'C', QByteArray("OLD PROJECT\0junk", 16));
    bytes += memEntry("H_COD0", 'C', QByteArray("   Main series\0", 15));
    bytes += memEntry("H_DATE", 'D', doubleBytes(2415019 + 38426.0));   // 15 March 2005
    bytes += memEntry("H_DBUD", 'D', doubleBytes(1e100));               // blank
    bytes += memEntry("H_CLOS", 'L', QByteArray(1, '\1'));
    bytes += memEntry("H_PERI", 'N', doubleBytes(3.9));
    bytes += memEntry("H_ODD", 'X', QByteArray(4, 'z'));
    bytes += '\x1A';
    writeFile(mem, bytes);
    ASSERT_TRUE(convertLegacyHeader(mem));

    const ProjectHeader h = readHeader(dir.path() + QLatin1Char('/'), kToday);
    EXPECT_EQ(h.title, QStringLiteral("OLD PROJECT"));
    EXPECT_EQ(h.series[0], QStringLiteral("   Main series"));
    EXPECT_EQ(dateOfDayNumber(h.workingDate), QDate(2005, 3, 15));
    EXPECT_EQ(h.budgetRateDate, 0);
    EXPECT_TRUE(h.closed);
    EXPECT_EQ(h.monthsPerPeriod, 3);
    EXPECT_FALSE(readFile(dir.path() + QStringLiteral("/KYOMEM.ini")).contains("H_ODD"));

    QString error;
    EXPECT_FALSE(convertLegacyHeader(dir.path() + QStringLiteral("/none.MEM"), &error));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/none.ini")));
}
