// Real-world dBase files from other projects' test folders, read from the
// shared fixture folder (never copied into the repository). Each must open
// with the values an independent reader found in it, or be refused with a
// clear message naming the file and the reason.
#include "engine/DbfFile.h"
#include "engine/EngineError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kyo::engine;

namespace {

QString fixtureDir()
{
    return QStringLiteral(KYO_SHARED_FIXTURES "/dbf/");
}

// Files KYO refuses, with a word of the reason it must give.
const std::map<QString, QString>& refused()
{
    static const std::map<QString, QString> files = {
        {QStringLiteral("dbase_02.dbf"), QStringLiteral("dBase II")},
        {QStringLiteral("dbase_30.dbf"), QStringLiteral("Visual FoxPro")},
        {QStringLiteral("cp1251.dbf"), QStringLiteral("Visual FoxPro")},
        {QStringLiteral("mazovia.dbf"), QStringLiteral("Visual FoxPro")},
    };
    return files;
}

bool sameValue(const QJsonValue& expected, const Value& got, char type)
{
    if (expected.isNull())
        return got.isNull() || (type == 'C' && got.toString().isEmpty());
    if (expected.isBool())
        return got.isBool() && got.toBool() == expected.toBool();
    if (expected.isDouble())
        return got.isNumber() && std::fabs(got.toDouble() - expected.toDouble()) <= 1e-9 * std::max(1.0, std::fabs(expected.toDouble()));
    if (type == 'D')
        return got.toDate() == QDate::fromString(expected.toString(), Qt::ISODate);
    return got.toString() == expected.toString();
}

} // namespace

TEST(Fixtures, OpenWithTheReferenceValuesOrAreRefusedClearly)
{
    const QDir dir(fixtureDir());
    if (!dir.exists())
        GTEST_SKIP() << "the shared fixture folder " << fixtureDir().toStdString() << " is not on this machine";
    const QStringList files = dir.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile refFile(dir.filePath(QStringLiteral("reference/") + QFileInfo(name).completeBaseName() + QStringLiteral(".json")));
        ASSERT_TRUE(refFile.open(QIODevice::ReadOnly));
        const QJsonObject ref = QJsonDocument::fromJson(refFile.readAll()).object();
        const QJsonObject header = ref[QStringLiteral("header")].toObject();

        std::unique_ptr<DbfFile> f;
        try {
            f = DbfFile::open(dir.filePath(name));
        } catch (const EngineError& e) {
            auto it = refused().find(name);
            ASSERT_NE(it, refused().end()) << "refused: " << e.what();
            EXPECT_TRUE(e.message().contains(it->second)) << e.what();
            EXPECT_TRUE(e.file().endsWith(name));
            continue;
        }
        ASSERT_EQ(refused().count(name), 0u) << "opened a file KYO should refuse";
        EXPECT_EQ(f->headerLength(), header[QStringLiteral("header_len")].toInt());
        EXPECT_EQ(f->recordLength(), header[QStringLiteral("record_len")].toInt());

        if (ref.contains(QStringLiteral("error"))) {
            // The other reader failed on these (an invalid date, bytes its code
            // page leaves undefined); KYO reads them, the odd value as null and
            // every byte kept, and must at least read every record.
            std::vector<char> rec(static_cast<size_t>(f->recordLength()));
            const std::uint32_t count = f->recordCount();
            EXPECT_EQ(count, static_cast<std::uint32_t>(header[QStringLiteral("records")].toInt()));
            for (std::uint32_t n = 0; n < count; ++n) {
                f->readRecord(n, rec.data());
                for (int i = 0; i < f->fieldCount(); ++i)
                    (void)f->value(rec.data(), i);
            }
            continue;
        }

        const QJsonArray fields = ref[QStringLiteral("fields")].toArray();
        ASSERT_EQ(f->fieldCount(), fields.size());
        for (int i = 0; i < f->fieldCount(); ++i) {
            const QJsonArray d = fields[i].toArray();
            const FieldDef& got = f->fields()[static_cast<size_t>(i)];
            EXPECT_EQ(got.name, d[0].toString());
            EXPECT_EQ(QString(QChar(got.type)), d[1].toString());
            EXPECT_EQ(got.length, d[2].toInt());
            EXPECT_EQ(got.decimals, d[3].toInt());
        }
        // The reference reader keys values by name, so a repeated field name
        // keeps only its last value there; compare by that map.
        std::vector<int> columnOf(static_cast<size_t>(f->fieldCount()));
        QStringList seen;
        for (int i = 0; i < f->fieldCount(); ++i) {
            const QString n = f->fields()[static_cast<size_t>(i)].name;
            const auto at = seen.indexOf(n);
            if (at < 0) {
                columnOf[static_cast<size_t>(i)] = static_cast<int>(seen.size());
                seen << n;
            } else {
                columnOf[static_cast<size_t>(i)] = static_cast<int>(at);
            }
        }
        const QJsonArray records = ref[QStringLiteral("records")].toArray();
        std::vector<char> rec(static_cast<size_t>(f->recordLength()));
        const std::uint32_t count = f->recordCount();
        int live = 0;
        for (std::uint32_t n = 0; n < count; ++n) {
            f->readRecord(n, rec.data());
            if (rec[0] == '*')
                continue;
            ASSERT_LT(live, records.size());
            const QJsonArray expected = records[live].toArray();
            for (int i = 0; i < f->fieldCount(); ++i) {
                const FieldDef& def = f->fields()[static_cast<size_t>(i)];
                if (def.type == 'M')
                    continue;  // the other reader shows memo text, KYO the block reference
                // a repeated name: only the last of its fields is in the reference
                bool later = false;
                for (int j = i + 1; j < f->fieldCount(); ++j)
                    later = later || f->fields()[static_cast<size_t>(j)].name == def.name;
                if (later)
                    continue;
                const QJsonValue want = expected[columnOf[static_cast<size_t>(i)]];
                EXPECT_TRUE(sameValue(want, f->value(rec.data(), i), def.type))
                    << "record " << n + 1 << " field " << def.name.toStdString() << ": want "
                    << QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact).toStdString() << " got "
                    << f->value(rec.data(), i).toString().toStdString();
            }
            ++live;
        }
        EXPECT_EQ(live, records.size());
        EXPECT_EQ(static_cast<int>(count) - live, ref[QStringLiteral("deleted")].toInt());
    }
}
