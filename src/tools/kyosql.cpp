// kyosql: runs one local-SQL statement on the dBase tables of a folder and
// prints a query's rows as CSV, or describes one dBase file.

#include "tools/CsvFormat.h"
#include "cli/CommandLine.h"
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
namespace cli = kyo::cli;
namespace CsvFormat = kyo::tools::CsvFormat;

namespace
{

void print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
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
        // a failure, not a command line that makes no sense
        throw EngineError(QStringLiteral("an operation of KYO on this project is unfinished (") + pending.join(QStringLiteral(", "))
            + QStringLiteral("): when another copy of KYO is at work, wait until it ends; otherwise open the project in KYO "
                             "(or run kyo --backup on its folder), which finishes or undoes it, then run kyosql again"));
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

// Engine failures name the file and the statement behind them.
QString engineErrorText(const EngineError& e)
{
    QString text = e.message();
    if (!e.file().isEmpty())
        text += QStringLiteral("; file: ") + e.file();
    if (!e.statement().isEmpty())
        text += QStringLiteral("; statement: ") + e.statement();
    return text;
}

template<typename Work>
int guarded(const cli::Invocation& call, Work work)
{
    try {
        return work();
    } catch (const UsageError& e) {
        return call.usageError(e.message);
    } catch (const EngineError& e) {
        return call.failure(engineErrorText(e));
    } catch (const std::exception& e) {
        return call.failure(QString::fromLocal8Bit(e.what()));
    }
}

int runStatement(const cli::Invocation& call)
{
    return guarded(call, [&] {
        QList<QPair<QString, Value>> params;
        for (const QString& assignment : call.values("param")) {
            const qsizetype eq = assignment.indexOf(QLatin1Char('='));
            QString name = assignment.left(eq);
            if (name.startsWith(QLatin1Char(':')))
                name.remove(0, 1);
            if (eq <= 0 || name.isEmpty())
                throw UsageError { QStringLiteral("--param needs NAME=VALUE, not ") + assignment };
            params.append({ name, parameterValue(assignment.mid(eq + 1)) });
        }
        return run(call.argument(0), call.argument(1), params);
    });
}

int runDescribe(const cli::Invocation& call)
{
    return guarded(call, [&] { return describe(call.value("describe")); });
}

cli::Program makeProgram()
{
    cli::Program p;
    p.name = "kyosql";
    p.summary = "runs KYO's local SQL on the dBase tables of a folder";
    p.description = "kyosql runs STATEMENT, one statement of KYO's local SQL, on the dBase tables in FOLDER. A SELECT "
                    "prints its rows as CSV (RFC 4180, UTF-8): a header row of column names, dates as YYYY-MM-DD, "
                    "numbers in their shortest exact form, logical values as T or F and null as an empty field. Any "
                    "other statement (INSERT, UPDATE, DELETE, CREATE TABLE) runs silently.";
    p.options = {
        { .name = "param",
            .valueName = "NAME=VALUE",
            .help = "bind the named parameter :NAME; a value written YYYY-MM-DD is a date, a number is a number, "
                    "anything else is text",
            .repeatable = true },
        { .name = "describe",
            .valueName = "FILE",
            .help = "print the version, code page, record count and fields of a dBase file",
            .completion = cli::Completion::File },
    };
    p.commands = {
        { .option = "",
            .help = "run STATEMENT on the tables in FOLDER",
            .optional = { "param" },
            .arguments = { { "FOLDER", false, cli::Completion::Folder }, { "STATEMENT", false, cli::Completion::Nothing } },
            .run = runStatement },
        { .option = "describe", .help = "describe one dBase file", .run = runDescribe },
    };
    p.optionsBeforeArguments = true;
    p.sections = {
        { "Examples", "The vouchers of one account:\n"
                      "  kyosql --param ACC=100100 /srv/books/acme \"SELECT VOUNUM, VOUAMT FROM KyoVou WHERE VOUDB0 = :ACC\"\n"
                      "The layout of a table:\n"
                      "  kyosql --describe /srv/books/acme/KyoAcc.dbf" },
    };
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    static const cli::Program program = makeProgram();
    return cli::run(program, argc, argv);
}
