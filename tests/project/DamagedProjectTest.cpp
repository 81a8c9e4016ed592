// A project whose files are damaged in a way the engine can read past: the
// opening stops and says what is wrong, and kyo --check says the same.
#include "SampleProjectFixture.h"
#include "core/AppState.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "support/ScriptedDialogs.h"
#include "core/EngineMessages.h"
#include "store/PendingOperation.h"
#include "store/ProjectCheck.h"
#include "store/ProjectSession.h"

#include <QFile>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace kyo;

namespace
{

struct Project : test::SampleProjectFixture {
    Project()
        : SampleProjectFixture(QStringLiteral(KYO_PROGRAM_DIR "/"), 30)
    {
        dialogs.acceptPlainBoxes(true);
        app.projectName = QStringLiteral("Demo");
        app.userLevel = 14;
    }
    QString joinedMessages() const { return dialogs.messageTexts().join(QLatin1Char('|')); }
};

unsigned le(const QByteArray& b, int at, int bytes)
{
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

TEST(DamagedProject, ATableCutShortStopsTheOpeningAndTheCheckSaysHowMuchIsMissing)
{
    Project f;
    const QString path = f.demo + QStringLiteral("KyoVou.dbf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    const unsigned counted = le(bytes, 4, 4), headerLength = le(bytes, 8, 2), recordLength = le(bytes, 10, 2);
    ASSERT_GE(counted, 3u);
    // the last two records and the end marker are lost, the header still counts them
    ASSERT_TRUE(file.resize(headerLength + (counted - 2) * recordLength));
    file.close();
    const QString expected = QStringLiteral("The table KyoVou.dbf is damaged: its header counts %1 records, the file holds %2.\n"
                                            "Restore the project from a backup.")
                                 .arg(counted)
                                 .arg(counted - 2);

    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_FALSE(f.session->isOpen());
    EXPECT_EQ(f.joinedMessages(), expected);

    const store::ProjectCheckResult check = store::checkProject(f.demo, f.app.programFolder, false);
    EXPECT_FALSE(check.sound);
    EXPECT_TRUE(check.lines.contains(expected)) << check.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(check.lines.contains(QStringLiteral("The project is sound.")));
    // nothing was repaired or rewritten behind the user's back
    EXPECT_EQ(QFile(path).size(), headerLength + (counted - 2) * recordLength);
}

TEST(DamagedProject, AHeaderThatIsNoneIsNamedAndLeftAsItIs)
{
    Project f;
    const QString header = f.demo + QStringLiteral("KyoMem.ini");
    static const char bytes[] = "\x01\x02 this is no header\r\n\xff\xfe garbage=1\r\n";
    const QByteArray garbage(bytes, sizeof bytes - 1);
    {
        QFile file(header);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage);
    }
    EXPECT_FALSE(f.session->OpenProject());
    EXPECT_EQ(f.joinedMessages(),
        QStringLiteral("The project header is damaged: ") + header + QStringLiteral("\nRestore the project from a backup."));
    QFile file(header);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);

    const store::ProjectCheckResult check = store::checkProject(f.demo, f.app.programFolder, false);
    EXPECT_FALSE(check.sound);
    EXPECT_TRUE(check.lines.join(QLatin1Char('\n')).contains(QStringLiteral("The project header is damaged: ") + header));
}

TEST(EngineMessages, SayWhatTheUserCanDoAndKeepTheTechnicalReasonForTheDetails)
{
    Project f;
    const QString accounts = f.demo + QStringLiteral("KyoAcc.dbf");
    {
        // another copy of KYO holds the accounts
        auto held = engine::DbfFile::open(accounts, engine::OpenMode::Exclusive);
        try {
            engine::DbfFile::open(accounts, engine::OpenMode::Shared);
            FAIL() << "the second open should fail";
        } catch (const engine::EngineError& e) {
            const platform::UserMessage m = platform::userMessage(e);
            EXPECT_EQ(m.text, QStringLiteral("Another user is editing accounts\nTry later"));
            EXPECT_TRUE(m.details.contains(accounts));
        }
    }
    // a file that is no table
    const QString rates = f.demo + QStringLiteral("KyoCur.dbf");
    {
        QFile file(rates);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("this is not a dBase table, though its name says so");
    }
    try {
        engine::DbfFile::open(rates, engine::OpenMode::Shared);
        FAIL() << "a text file should not open as a table";
    } catch (const engine::EngineError& e) {
        const platform::UserMessage m = platform::userMessage(e);
        EXPECT_EQ(m.text, QStringLiteral("KyoCur.dbf is not a table KYO can read.\nRestore the project from a backup."));
        EXPECT_TRUE(m.details.startsWith(e.message())) << m.details.toStdString();
        EXPECT_FALSE(e.message().isEmpty());
        // the one error box: what was being done, then the same words, the reason under Details
        f.dialogs.clear();
        f.dialogs.engineError(e, QStringLiteral("The currency table cannot be read: "));
        ASSERT_EQ(f.dialogs.messages().size(), 1u);
        EXPECT_EQ(f.dialogs.messages()[0].kind, platform::MessageKind::Error);
        EXPECT_EQ(f.dialogs.messages()[0].text, QStringLiteral("The currency table cannot be read: ") + m.text);
        EXPECT_EQ(f.dialogs.messages()[0].details, m.details);
    }
}

// An operation over several files left unfinished by a copy that died, or
// under way in another copy, is reported by the check, which then calls the
// project not sound; checking changes nothing.
TEST(DamagedProject, TheCheckReportsUnfinishedOperations)
{
    Project f;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        store::PendingOperation operation(f.demo, QStringLiteral("period-close"));
        operation.step(QStringLiteral("copied"));
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    const QStringList intents = store::pendingOperationFiles(f.demo);
    ASSERT_EQ(intents.size(), 1);
    const store::ProjectCheckResult orphaned = store::checkProject(f.demo, f.app.programFolder, false);
    EXPECT_FALSE(orphaned.sound);
    const QString text = orphaned.lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Unfinished operation (period-close, begun "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the next opening of the project"))) << text.toStdString();
    EXPECT_TRUE(text.contains(intents[0]));
    EXPECT_EQ(store::pendingOperationFiles(f.demo), intents);

    QFile::remove(intents[0]);
    {
        store::PendingOperation live(f.demo, QStringLiteral("cancel"));
        const store::ProjectCheckResult busy = store::checkProject(f.demo, f.app.programFolder, false);
        EXPECT_FALSE(busy.sound);
        EXPECT_TRUE(busy.lines.join(QLatin1Char('\n')).contains(QStringLiteral("another copy of KYO is at work on it")));
        live.commit();
    }
    EXPECT_TRUE(store::checkProject(f.demo, f.app.programFolder, false).sound);
}

// What an append killed before its count left beyond the counted records is
// marked in the header: the check reports it, and the next opening cuts the
// file back to its count, so an outside reader sees the table the header
// counts. The same bytes without the mark are damage the opening refuses.
TEST(DamagedProject, AnAppendCutOffIsUndoneByTheOpeningAndReportedByTheCheck)
{
    for (const bool marked : { true, false }) {
        SCOPED_TRACE(marked ? "marked" : "not marked");
        Project f;
        const QString path = f.demo + QStringLiteral("KyoVou.dbf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        const unsigned counted = le(bytes, 4, 4), headerLength = le(bytes, 8, 2), recordLength = le(bytes, 10, 2);
        const qint64 end = headerLength + qint64(counted) * recordLength;
        // two more records where the end mark was, as an append writes them
        const QByteArray last = bytes.mid(end - recordLength, recordLength);
        ASSERT_TRUE(file.seek(end));
        file.write(last + last + QByteArray(1, '\x1a'));
        ASSERT_TRUE(file.seek(14));
        file.write(QByteArray(1, marked ? '\x01' : '\x00'));
        file.close();

        const store::ProjectCheckResult check = store::checkProject(f.demo, f.app.programFolder, false);
        EXPECT_FALSE(check.sound);
        const QString text = check.lines.join(QLatin1Char('\n'));
        const QString finding = marked
            ? QStringLiteral("The table KyoVou.dbf holds %1 bytes of an append that was cut off").arg(2 * recordLength)
            : QStringLiteral("The table KyoVou.dbf is damaged: its header counts %1 records, the file holds %2 bytes beyond them")
                  .arg(counted)
                  .arg(2 * recordLength);
        EXPECT_TRUE(text.contains(finding)) << text.toStdString();
        // the check's own binding of the tables undoes a marked append as any opening does
        if (!marked) {
            EXPECT_EQ(QFile(path).size(), end + 2 * recordLength + 1) << "the check changed the file";
        }

        EXPECT_EQ(f.session->OpenProject(), marked) << f.joinedMessages().toStdString();
        if (marked) {
            EXPECT_EQ(QFile(path).size(), end + 1);
            QFile cut(path);
            ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
            EXPECT_EQ(cut.readAll(), bytes);
            f.session->CloseProject();
        } else {
            EXPECT_TRUE(f.joinedMessages().contains(finding)) << f.joinedMessages().toStdString();
        }
    }
}
