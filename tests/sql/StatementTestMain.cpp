// One test per statement file: `kyo_sql_statement_tests [FILE.test | FOLDER]...`;
// without arguments every *.test file of the source folder runs.

#include "StatementFile.h"
#include "StatementRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using kyo::test::StatementFile;
using kyo::test::StatementRunner;

class StatementFileTest : public testing::Test
{
public:
    explicit StatementFileTest(QString path)
        : path_(std::move(path))
    {
    }

    void TestBody() override
    {
        StatementFile file;
        try {
            file = StatementFile::parse(path_);
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        StatementRunner runner(folder.path() + QLatin1Char('/'));
        const QByteArray file8 = path_.toLocal8Bit();
        for (const auto& failure : runner.run(file))
            ADD_FAILURE_AT(file8.constData(), failure.line) << failure.message.toStdString();
    }

private:
    QString path_;
};

QStringList statementFiles(int argc, char** argv)
{
    QStringList inputs;
    for (int i = 1; i < argc; ++i)
        inputs.append(QString::fromLocal8Bit(argv[i]));
    if (inputs.isEmpty())
        inputs.append(QStringLiteral(KYO_SQL_TEST_DIR));
    QStringList files;
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        if (info.isDir()) {
            for (const QFileInfo& f : QDir(input).entryInfoList({ QStringLiteral("*.test") }, QDir::Files, QDir::Name))
                files.append(f.absoluteFilePath());
        } else {
            files.append(info.absoluteFilePath());
        }
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (const QString& path : statementFiles(argc, argv)) {
        const std::string name = QFileInfo(path).completeBaseName().toStdString();
        const std::string file = path.toStdString();
        testing::RegisterTest("SqlStatements", name.c_str(), nullptr, nullptr, file.c_str(), 1,
            [path]() -> testing::Test* { return new StatementFileTest(path); });
    }
    return RUN_ALL_TESTS();
}
