// kyosql: runs one local-SQL statement on the dBase tables of a folder and
// prints a query's rows as CSV, or describes one dBase file.

#include "CsvFormat.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/Query.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <vector>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>

using namespace kyo::engine;
namespace CsvFormat = kyo::tools::CsvFormat;

namespace
{

const char* const kUsage = R"(Usage:
  kyosql [--param NAME=VALUE]... FOLDER STATEMENT
  kyosql --describe FILE
  kyosql --help

Runs STATEMENT, one statement of KYO's local SQL, on the dBase tables in
FOLDER. A SELECT prints its rows as CSV (RFC 4180, UTF-8): a header row of
column names, dates as YYYY-MM-DD, numbers in their shortest exact form,
logical values as T or F and null as an empty field. Any other statement
(INSERT, UPDATE, DELETE, CREATE TABLE) runs silently.

  --param NAME=VALUE  binds the named parameter :NAME. A value written
                      YYYY-MM-DD is a date, a number is a number, anything
                      else is text.
  --describe FILE     prints the version, code page, record count and fields
                      of a dBase file.
  --help              shows this text.

Errors go to standard error and give exit code 1.
)";

void print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void printError(const QString& text)
{
    const QByteArray bytes = (QStringLiteral("kyosql: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

struct UsageError {
    QString message;
};

// A parameter typed on the command line: a date, a number or text.
Value parameterValue(const QString& text)
{
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (isoDate.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            throw UsageError { QStringLiteral("not a valid date: ") + text };
        return Value(date);
    }
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok);
    if (ok)
        return Value(static_cast<std::int64_t>(integer));
    const double number = text.toDouble(&ok);
    if (ok)
        return Value(number);
    return Value(text);
}

int describe(const QString& path)
{
    auto file = DbfFile::open(path, OpenMode::Shared);
    const std::uint32_t count = file->recordCount();
    QString out;
    out += QStringLiteral("file: ") + QDir::toNativeSeparators(file->path()) + QLatin1Char('\n');
    out += QStringLiteral("version: 0x") + QString::number(file->version(), 16).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char('\n');
    out += QStringLiteral("code page: ") + QString::number(file->codePage().number())
        + QStringLiteral(" (language driver 0x")
        + QString::number(file->languageDriver(), 16).rightJustified(2, QLatin1Char('0')) + QStringLiteral(")\n");
    out += QStringLiteral("records: ") + QString::number(count) + QLatin1Char('\n');
    out += QStringLiteral("record length: ") + QString::number(file->recordLength()) + QLatin1Char('\n');
    out += QStringLiteral("fields: ") + QString::number(file->fieldCount()) + QLatin1Char('\n');
    for (const FieldDef& f : file->fields()) {
        out += QStringLiteral("  ") + f.name.leftJustified(10) + QLatin1Char(' ') + QLatin1Char(f.type)
            + QLatin1Char(' ') + QString::number(f.length).rightJustified(3);
        if (f.isNumeric())
            out += QLatin1Char(' ') + QString::number(f.decimals);
        out += QLatin1Char('\n');
    }
    print(out);
    return 0;
}

int run(const QString& folder, const QString& statement, const QList<QPair<QString, Value>>& params)
{
    if (!QDir(folder).exists())
        throw UsageError { QStringLiteral("no such folder: ") + folder };
    // An operation of KYO over several tables of the folder that is not
    // finished leaves them half changed: reading them would show a state that
    // never was, and a write would be undone with the operation.
    const QStringList pending = QDir(folder).entryList({ QStringLiteral("KyoOp-*.ini") }, QDir::Files);
    if (!pending.isEmpty())
        throw UsageError { QStringLiteral("an operation of KYO on this project is unfinished (") + pending.join(QStringLiteral(", "))
            + QStringLiteral("): when another copy of KYO is at work, wait until it ends; otherwise open the project in KYO "
                             "(or run kyo --backup on its folder), which finishes or undoes it, then run kyosql again") };
    Query query;
    query.setFolder(QDir(folder).absolutePath() + QLatin1Char('/'));
    query.setSql(statement);
    // a text that does not fit is refused as a number that does not fit is
    query.setRefuseLongText(true);
    for (const auto& [name, value] : params)
        query.setParam(name, value);
    // rows go out as SQLite gives them, in pieces of 64 KB
    QString out;
    Query::RowSink sink;
    FieldList columns;
    sink.onColumns = [&](const FieldList& fields) {
        columns = fields;
        out = CsvFormat::header(columns) + QStringLiteral("\r\n");
    };
    sink.onRow = [&](const std::vector<Value>& row) {
        out += CsvFormat::row(row, columns) + QStringLiteral("\r\n");
        if (out.size() > 1 << 16) {
            print(out);
            out.clear();
        }
    };
    query.run(sink);
    print(out);
    return 0;
}

int runCommandLine(const QStringList& args)
{
    if (args.isEmpty())
        throw UsageError { QStringLiteral("missing arguments (see kyosql --help)") };
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        print(QString::fromUtf8(kUsage));
        return 0;
    }
    if (args.front() == QStringLiteral("--describe")) {
        if (args.size() != 2)
            throw UsageError { QStringLiteral("--describe takes one file (see kyosql --help)") };
        return describe(args[1]);
    }
    QList<QPair<QString, Value>> params;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString assignment;
        if (a == QStringLiteral("--param")) {
            if (i + 1 >= args.size())
                throw UsageError { QStringLiteral("--param needs NAME=VALUE") };
            assignment = args[++i];
        } else if (a.startsWith(QStringLiteral("--param="))) {
            assignment = a.mid(8);
        } else if (a.startsWith(QStringLiteral("--")) && positional.isEmpty()) {
            throw UsageError { QStringLiteral("unknown option ") + a + QStringLiteral(" (see kyosql --help)") };
        } else {
            positional.append(a);
            continue;
        }
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        QString name = assignment.left(eq);
        if (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        if (eq <= 0 || name.isEmpty())
            throw UsageError { QStringLiteral("--param needs NAME=VALUE, not ") + assignment };
        params.append({ name, parameterValue(assignment.mid(eq + 1)) });
    }
    if (positional.size() != 2)
        throw UsageError { QStringLiteral("expected FOLDER and STATEMENT (see kyosql --help)") };
    return run(positional[0], positional[1], params);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    try {
        return runCommandLine(args);
    } catch (const UsageError& e) {
        printError(e.message);
    } catch (const EngineError& e) {
        QString text = e.message();
        if (!e.file().isEmpty())
            text += QStringLiteral("\n  file: ") + e.file();
        if (!e.statement().isEmpty())
            text += QStringLiteral("\n  statement: ") + e.statement();
        printError(text);
    } catch (const std::exception& e) {
        printError(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
