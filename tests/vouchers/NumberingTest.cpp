// Numbering at save under the table's append lock: the engine's completed
// append, and two processes saving into one project at once.
#include "VoucherFixture.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "vouchers/VoucherNumbering.h"

#include <QProcess>
#include <set>

using namespace kyo;
using namespace kyo::test;
using namespace kyo::store::VoucherField;

TEST(CompletedAppend, TheCallbackSeesTheRecordsPresentAndFinishesTheRecord)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("KyoVou.dbf"));
    writeTable(path, store::voucherLayout(), {voucherRow(QStringLiteral("00007"))});
    auto file = engine::DbfFile::open(path);
    auto other = engine::DbfFile::open(path);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    // another holder appends after this one read the count
    EXPECT_EQ(file->recordCount(), 1u);
    other->blankRecord(record.data());
    other->setValue(record.data(), VOUNUM, engine::Value(QStringLiteral("00008")));
    other->append(record.data());

    file->blankRecord(record.data());
    std::uint32_t seen = 0;
    const std::uint32_t at = file->appendCompleted(record.data(), [&](char* r, std::uint32_t existing) {
        seen = existing;
        const int last = vouchers::lastVoucherNumberIn(*file, existing);
        file->setValue(r, VOUNUM, engine::Value(vouchers::voucherNumberText(last + 1)));
    });
    EXPECT_EQ(seen, 2u);
    EXPECT_EQ(at, 2u);
    const auto rows = readTable(path);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(trimmed(rows[2][VOUNUM]), QStringLiteral("00009"));
    EXPECT_EQ(file->knownRecordCount(), 3u);
}

TEST(CompletedAppend, ACallbackThatThrowsWritesNothing)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("KyoVou.dbf"));
    writeTable(path, store::voucherLayout(), {voucherRow(QStringLiteral("00001"))});
    auto file = engine::DbfFile::open(path);
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    file->blankRecord(record.data());
    EXPECT_THROW(file->appendCompleted(record.data(),
                     [](char*, std::uint32_t) { throw engine::EngineError(QStringLiteral("refused")); }),
        engine::EngineError);
    EXPECT_EQ(readTable(path).size(), 1u);
    // and the lock is free again
    file->append(record.data());
    EXPECT_EQ(readTable(path).size(), 2u);
}

TEST(CompletedAppend, ATableNumbersItsNewRecordsUnderTheLock)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("KyoVou.dbf"));
    writeTable(path, store::voucherLayout(), {voucherRow(QStringLiteral("00041"))});
    engine::Table table;
    table.setFolder(folder.path());
    table.setFileName(QStringLiteral("KyoVou.dbf"));
    table.open();
    int lastVoucherNumber = 3;
    vouchers::armNumbering(table, lastVoucherNumber, folder.file(QStringLiteral("KyoVob.dbf")));
    table.append();
    table.setValue(VOUNUM, engine::Value(QStringLiteral("00004")));
    table.post();
    EXPECT_EQ(trimmed(table.value(VOUNUM)), QStringLiteral("00042"));
    vouchers::disarmNumbering(table);
    table.close();
    EXPECT_EQ(trimmed(readTable(path).back()[VOUNUM]), QStringLiteral("00042"));
}

TEST(VoucherNumbering, APeriodWarnsBeforeItsNumbersRunOutAndTakesNoMoreThanThereAre)
{
    EXPECT_TRUE(vouchers::periodNumbersMessage(98999).isEmpty());
    EXPECT_TRUE(vouchers::periodNumbersMessage(99000).contains(QStringLiteral("Close the period")));
    EXPECT_TRUE(vouchers::periodNumbersMessage(100000).contains(QStringLiteral("used all")));

    // a period of 99999 vouchers numbered 00001 to 99999 takes 00000 last
    Folder folder;
    const QString path = folder.file(QStringLiteral("KyoVou.dbf"));
    writeTable(path, store::voucherLayout(), {});
    {
        auto file = engine::DbfFile::open(path, engine::OpenMode::Exclusive);
        const auto length = static_cast<size_t>(file->recordLength());
        std::vector<char> records(length * 99999u);
        for (int n = 1; n <= 99999; ++n) {
            char* r = records.data() + length * static_cast<size_t>(n - 1);
            file->blankRecord(r);
            file->setValue(r, VOUNUM, engine::Value(vouchers::voucherNumberText(n)));
        }
        file->append(records.data(), 99999u);
    }
    engine::Table table;
    table.setFolder(folder.path());
    table.setFileName(QStringLiteral("KyoVou.dbf"));
    table.open();
    int lastVoucherNumber = 99999;
    vouchers::armNumbering(table, lastVoucherNumber, folder.file(QStringLiteral("KyoVob.dbf")));
    table.append();
    table.post();
    EXPECT_EQ(trimmed(table.value(VOUNUM)), QStringLiteral("00000"));
    // the next would repeat 00001: refused, nothing written
    table.append();
    EXPECT_THROW(table.post(), engine::EngineError);
    table.cancel();
    vouchers::disarmNumbering(table);
    table.close();
    EXPECT_EQ(engine::DbfFile::open(path)->recordCount(), 100000u);
}

TEST(VoucherNumbering, TwoProcessesSavingIntoOneProjectNeverShareANumber)
{
    QTemporaryDir root;
    const QString project = root.path() + QStringLiteral("/Shared/");
    sample::SampleOptions options;
    options.vouchers = 20;
    sample::writeSampleProject(project, options);
    const int before = static_cast<int>(readTable(project + QStringLiteral("KyoVou.dbf")).size());
    constexpr int kEach = 250;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KYO_VOUCHER_SAVER), {project, QString::number(kEach)});
        savers.push_back(std::move(p));
    }
    for (auto& p : savers) {
        ASSERT_TRUE(p->waitForFinished(240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
    }
    const auto rows = readTable(project + QStringLiteral("KyoVou.dbf"));
    ASSERT_EQ(static_cast<int>(rows.size()), before + 2 * kEach);
    std::set<QString> numbers;
    int previous = -1;
    for (const Row& row : rows) {
        const QString n = trimmed(row[VOUNUM]);
        EXPECT_TRUE(numbers.insert(n).second) << "shared number " << n.toStdString();
        const int value = store::voucherNumberValue(n);
        if (previous >= 0) {
            EXPECT_EQ(value, previous + 1) << "gap or disorder at " << n.toStdString();
        }
        previous = value;
    }
}

TEST(CompletedAppend, TheLastNumberIsThatOfTheLastLiveRecord)
{
    Folder folder;
    const QString path = folder.file(QStringLiteral("KyoVou.dbf"));
    std::vector<Row> rows;
    for (int n = 1; n <= 40; ++n)
        rows.push_back(voucherRow(vouchers::voucherNumberText(n)));
    writeTable(path, store::voucherLayout(), rows);
    auto file = engine::DbfFile::open(path);
    const auto drop = [&](std::uint32_t n) {
        std::vector<char> record(static_cast<size_t>(file->recordLength()));
        file->readRecord(n, record.data());
        const std::vector<char> original = record;
        record[0] = '*';
        file->writeRecord(n, record.data(), original.data());
    };
    EXPECT_EQ(vouchers::lastVoucherNumberIn(*file, 40), 40);
    EXPECT_EQ(vouchers::lastVoucherNumberIn(*file, 25), 25);  // only the records present under the lock count
    // the last records deleted, across the scan's first block
    for (std::uint32_t n = 20; n < 40; ++n)
        drop(n);
    EXPECT_EQ(vouchers::lastVoucherNumberIn(*file, 40), 20);
    for (std::uint32_t n = 0; n < 20; ++n)
        drop(n);
    EXPECT_EQ(vouchers::lastVoucherNumberIn(*file, 40), -1);
    EXPECT_EQ(vouchers::lastVoucherNumberIn(*file, 0), -1);
}
