#include "StatementRunner.h"

#include "tools/CsvFormat.h"
#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/Query.h"
#include "engine/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <exception>

namespace kyo::test
{

using namespace kyo::engine;
namespace CsvFormat = kyo::tools::CsvFormat;

namespace
{

bool returnsRows(const QString& statement)
{
    static const QRegularExpression select(
        QStringLiteral("^[\\s(]*select\\b"), QRegularExpression::CaseInsensitiveOption);
    return select.match(statement).hasMatch();
}

std::runtime_error problem(const QString& text)
{
    return std::runtime_error(text.toStdString());
}

QString indented(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l.prepend(QStringLiteral("    "));
    return lines.join(QLatin1Char('\n'));
}

QString listed(const QStringList& rows)
{
    if (rows.isEmpty())
        return QStringLiteral("    (no rows)");
    QStringList out;
    for (const QString& r : rows)
        out.append(QStringLiteral("    ") + (r.isEmpty() ? QStringLiteral("(empty)") : r));
    return out.join(QLatin1Char('\n'));
}

QString describeError(const EngineError& e)
{
    QString text = e.message();
    if (!e.file().isEmpty())
        text += QStringLiteral(" [file ") + e.file() + QLatin1Char(']');
    return text;
}

// The current row of an open dataset as a CSV line.
QString currentRow(Dataset& data)
{
    const FieldList& columns = data.fieldDefs();
    std::vector<Value> values(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        values[i] = data.value(static_cast<int>(i));
    return CsvFormat::row(values, columns);
}

// Reads every row of an open dataset from the first to the last.
QStringList readForward(Dataset& data)
{
    QStringList rows;
    for (data.first(); !data.eof(); data.next())
        rows.append(currentRow(data));
    return rows;
}

QStringList readBackward(Dataset& data)
{
    QStringList rows;
    for (data.last(); !data.bof(); data.prior())
        rows.prepend(currentRow(data));
    return rows;
}

FieldDef parseField(const QString& fieldText, const QString& table)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = fieldText.trimmed().split(spaces, Qt::SkipEmptyParts);
    auto bad = [&] { return problem(QStringLiteral("bad field '") + fieldText + QStringLiteral("' of ") + table); };
    if (words.size() < 2 || words[1].size() != 1)
        throw bad();
    const char type = words[1].toUpper().at(0).toLatin1();
    bool ok = true;
    const int length = words.size() > 2 ? words[2].toInt(&ok) : 0;
    if (!ok)
        throw bad();
    const int decimals = words.size() > 3 ? words[3].toInt(&ok) : 0;
    if (!ok || words.size() > 4)
        throw bad();
    switch (type) {
    case 'C':
        return FieldDef::character(words[0], length);
    case 'N':
        return FieldDef::numeric(words[0], length, decimals);
    case 'F':
        return { words[0], 'F', length, decimals, 0 };
    case 'D':
        return FieldDef::date(words[0]);
    case 'L':
        return FieldDef::logical(words[0]);
    default:
        break;
    }
    throw bad();
}

// A data value of a rows line for a field of this type.
Value fieldValue(const QString& text, const FieldDef& field)
{
    const QString trimmed = text.trimmed();
    switch (field.type) {
    case 'C':
        return Value(text);
    case 'N':
    case 'F': {
        if (trimmed.isEmpty())
            return {};
        bool ok = false;
        const qlonglong integer = trimmed.toLongLong(&ok);
        if (ok)
            return Value(static_cast<std::int64_t>(integer));
        const double number = trimmed.toDouble(&ok);
        if (!ok)
            throw problem(QString("not a number for " + field.name + ": " + text));
        return Value(number);
    }
    case 'D': {
        if (trimmed.isEmpty())
            return {};
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (!date.isValid())
            throw problem(QString("not a date (YYYY-MM-DD) for " + field.name + ": " + text));
        return Value(date);
    }
    case 'L': {
        if (trimmed.isEmpty() || trimmed == QStringLiteral("?"))
            return {};
        if (trimmed == QStringLiteral("T") || trimmed == QStringLiteral("F"))
            return Value(trimmed == QStringLiteral("T"));
        throw problem(QString("not T, F or empty for " + field.name + ": " + text));
    }
    default:
        return Value(text);
    }
}

} // namespace

Value typedValue(const QString& text)
{
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (isoDate.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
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

StatementRunner::StatementRunner(QString folder)
    : folder_(FolderPath::withSlash(folder))
{
}

StatementRunner::~StatementRunner() = default;

std::vector<StatementFailure> StatementRunner::run(const StatementFile& file)
{
    failures_.clear();
    for (const StatementRecord& rec : file.records) {
        try {
            runRecord(rec);
        } catch (const EngineError& e) {
            failAt(rec.line,
                QStringLiteral("unexpected engine error: ") + describeError(e)
                    + (rec.text.isEmpty() ? QString() : QStringLiteral("\n  statement:\n") + indented(rec.text)));
        } catch (const std::exception& e) {
            failAt(rec.line, QStringLiteral("unexpected error: ") + QString::fromLocal8Bit(e.what()));
        }
    }
    openTables_.clear();
    return failures_;
}

void StatementRunner::runRecord(const StatementRecord& rec)
{
    using Kind = StatementRecord::Kind;
    switch (rec.kind) {
    case Kind::Create:
        return create(rec);
    case Kind::Rows:
        return rows(rec);
    case Kind::Copy:
        return copy(rec);
    case Kind::Delete:
        return removeFile(rec);
    case Kind::Open:
        return open(rec);
    case Kind::Close:
        return close(rec);
    case Kind::Empty:
        return empty(rec);
    case Kind::Param:
        return param(rec);
    case Kind::ClearParams:
        params_.clear();
        return;
    case Kind::Statement:
        return statement(rec);
    case Kind::Append:
        return append(rec);
    case Kind::Query:
        return query(rec);
    case Kind::Filter:
        return filter(rec);
    case Kind::Layout:
        return layout(rec);
    }
}

void StatementRunner::failAt(int line, const QString& message)
{
    failures_.push_back({ line, message });
}

QString StatementRunner::path(const QString& name) const
{
    return FolderPath::resolve(folder_, name);
}

void StatementRunner::create(const StatementRecord& rec)
{
    static const QRegularExpression head(QStringLiteral("^\\s*(\\S+)(?:\\s+codepage\\s+(\\d+))?\\s+(.*)$"));
    const auto match = head.match(rec.text);
    if (!match.hasMatch())
        throw std::runtime_error("create needs a table name and its fields");
    const QString name = match.captured(1);
    const int codePage = match.captured(2).isEmpty() ? 1252 : match.captured(2).toInt();
    FieldList fields;
    for (const QString& fieldText : match.captured(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
        fields.push_back(parseField(fieldText, name));
    const QString file = path(name);
    // A name with a folder ("source/KyoVou.dbf") stands for another project's table.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    DbfFile::create(file, fields, codePage);
}

void StatementRunner::rows(const StatementRecord& rec)
{
    if (rec.args.isEmpty())
        throw std::runtime_error("rows needs a table name");
    auto file = DbfFile::open(path(rec.args[0]), OpenMode::Shared);
    std::vector<int> columns;
    const QString list = rec.args.mid(1).join(QLatin1Char(' '));
    if (list.trimmed().isEmpty()) {
        for (int i = 0; i < file->fieldCount(); ++i)
            columns.push_back(i);
    } else {
        for (const QString& name : list.split(QLatin1Char(','))) {
            const int index = file->fieldIndex(name.trimmed());
            if (index < 0)
                throw problem(QString("no field " + name.trimmed() + " in " + rec.args[0]));
            columns.push_back(index);
        }
    }
    std::vector<char> record(static_cast<size_t>(file->recordLength()));
    for (qsizetype r = 0; r < rec.body.size(); ++r) {
        const int line = rec.bodyLine + static_cast<int>(r);
        const QStringList values = rec.body[r].split(QLatin1Char('|'));
        if (values.size() != static_cast<qsizetype>(columns.size())) {
            failAt(line, QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(columns.size()));
            continue;
        }
        try {
            file->blankRecord(record.data());
            for (size_t c = 0; c < columns.size(); ++c) {
                const FieldDef& field = file->fields()[static_cast<size_t>(columns[c])];
                file->setValue(record.data(), columns[c], fieldValue(values[static_cast<qsizetype>(c)], field));
            }
            file->append(record.data());
        } catch (const EngineError& e) {
            failAt(line, QStringLiteral("row not written: ") + describeError(e));
        } catch (const std::exception& e) {
            failAt(line, QStringLiteral("row not written: ") + QString::fromLocal8Bit(e.what()));
        }
    }
}

void StatementRunner::copy(const StatementRecord& rec)
{
    if (rec.args.size() != 2)
        throw std::runtime_error("copy needs FROM and TO");
    const QString to = path(rec.args[1]);
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    if (!QFile::copy(path(rec.args[0]), to))
        throw problem(QString("cannot copy " + rec.args[0] + " to " + rec.args[1]));
}

void StatementRunner::removeFile(const StatementRecord& rec)
{
    if (rec.args.size() != 1)
        throw std::runtime_error("delete needs one file name");
    QFile::remove(path(rec.args[0]));
}

void StatementRunner::open(const StatementRecord& rec)
{
    if (rec.args.size() != 2 || (rec.args[1] != QStringLiteral("exclusive") && rec.args[1] != QStringLiteral("shared")))
        throw std::runtime_error("open needs a table name and 'exclusive' or 'shared'");
    auto table = std::make_unique<Table>(rec.args[0]);
    table->setFolder(folder_);
    table->setFileName(rec.args[0]);
    table->setExclusive(rec.args[1] == QStringLiteral("exclusive"));
    table->open();
    openTables_[rec.args[0].toLower()] = std::move(table);
}

void StatementRunner::close(const StatementRecord& rec)
{
    if (rec.args.size() != 1 || openTables_.erase(rec.args[0].toLower()) == 0)
        throw std::runtime_error("close needs the name of a table this file opened");
}

Table& StatementRunner::tableFor(const QString& name, std::unique_ptr<Table>& temporary)
{
    const auto found = openTables_.find(name.toLower());
    if (found != openTables_.end())
        return *found->second;
    temporary = std::make_unique<Table>(name);
    temporary->setFolder(folder_);
    temporary->setFileName(name);
    temporary->setExclusive(true);
    temporary->open();
    return *temporary;
}

void StatementRunner::empty(const StatementRecord& rec)
{
    if (rec.args.size() != 1)
        throw std::runtime_error("empty needs one table name");
    std::unique_ptr<Table> temporary;
    tableFor(rec.args[0], temporary).emptyTable();
}

void StatementRunner::param(const StatementRecord& rec)
{
    if (rec.args.size() < 2)
        throw std::runtime_error("param needs a name and a value");
    params_[rec.args[0]] = typedValue(rec.args.mid(1).join(QLatin1Char(' ')));
}

void StatementRunner::statement(const StatementRecord& rec)
{
    const QString expectation = rec.args.value(0);
    if (expectation != QStringLiteral("ok") && expectation != QStringLiteral("error")
        && expectation != QStringLiteral("count"))
        throw std::runtime_error("statement needs ok, error or count");
    Query q;
    q.setFolder(folder_);
    q.setSql(rec.text);
    for (const auto& [name, value] : params_)
        q.setParam(name, value);
    int changed = -1;
    try {
        if (returnsRows(rec.text)) {
            q.open();
            q.close();
        } else {
            changed = q.exec();
        }
    } catch (const EngineError& e) {
        if (expectation != QStringLiteral("error")) {
            failAt(rec.line,
                QStringLiteral("statement failed: ") + describeError(e) + QStringLiteral("\n  statement:\n")
                    + indented(rec.text));
            return;
        }
        const QString wanted = rec.args.mid(1).join(QLatin1Char(' '));
        if (!e.message().contains(wanted, Qt::CaseInsensitive))
            failAt(rec.line,
                QStringLiteral("error message \"%1\" does not say \"%2\"\n  statement:\n%3")
                    .arg(e.message(), wanted, indented(rec.text)));
        // A window or a log shows the failing statement with the message.
        if (e.statement().trimmed().isEmpty())
            failAt(rec.line,
                QStringLiteral("the error \"%1\" does not carry its statement\n  statement:\n%2")
                    .arg(e.message(), indented(rec.text)));
        return;
    }
    if (expectation == QStringLiteral("error")) {
        failAt(rec.line,
            QStringLiteral("statement succeeded but should have failed\n  statement:\n") + indented(rec.text));
    } else if (expectation == QStringLiteral("count")) {
        const int wanted = rec.args.value(1).toInt();
        if (changed != wanted)
            failAt(rec.line,
                QStringLiteral("statement changed %1 rows, expected %2\n  statement:\n%3")
                    .arg(changed)
                    .arg(wanted)
                    .arg(indented(rec.text)));
    }
}

void StatementRunner::append(const StatementRecord& rec)
{
    if (rec.args.size() != 1)
        throw std::runtime_error("append needs one table name");
    Query q;
    q.setFolder(folder_);
    q.setSql(rec.text);
    for (const auto& [name, value] : params_)
        q.setParam(name, value);
    q.open();
    std::unique_ptr<Table> temporary;
    tableFor(rec.args[0], temporary).appendAll(q);
}

void StatementRunner::compareRows(const StatementRecord& rec, const QStringList& actual, const QString& what)
{
    QStringList expected;
    for (const QString& line : rec.body)
        expected.append(line == QStringLiteral("(empty)") ? QString() : line);
    QStringList got = actual;
    if (rec.args.contains(QStringLiteral("rowsort"))) {
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
    }
    if (expected == got)
        return;
    QString where;
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i)
        if (expected.value(i, QStringLiteral("<none>")) != got.value(i, QStringLiteral("<none>"))) {
            where = QStringLiteral("first difference at row %1").arg(i + 1);
            break;
        }
    failAt(rec.line,
        QStringLiteral("%1 gave other rows (%2)\n  statement:\n%3\n  expected %4 rows:\n%5\n  actual %6 rows:\n%7")
            .arg(what, where, indented(rec.text))
            .arg(expected.size())
            .arg(listed(expected))
            .arg(got.size())
            .arg(listed(got)));
}

void StatementRunner::query(const StatementRecord& rec)
{
    Query q;
    q.setFolder(folder_);
    q.setSql(rec.text);
    for (const auto& [name, value] : params_)
        q.setParam(name, value);
    q.open();

    StatementRecord compared = rec;
    const FieldList columns = q.fieldDefs();
    if (rec.args.contains(QStringLiteral("header"))) {
        const QString wanted = compared.body.value(0);
        compared.body.removeFirst();
        const QString header = CsvFormat::header(columns);
        if (header.compare(wanted, Qt::CaseInsensitive) != 0)
            failAt(rec.line,
                QStringLiteral("columns are %1, expected %2\n  statement:\n%3")
                    .arg(header, wanted, indented(rec.text)));
    }
    const qsizetype typesAt = rec.args.indexOf(QStringLiteral("types"));
    if (typesAt >= 0) {
        const QString wanted = rec.args.value(typesAt + 1);
        QString types;
        for (const FieldDef& c : columns)
            types += QLatin1Char(c.type == 'F' ? 'N' : c.type);
        if (types != wanted)
            failAt(rec.line,
                QStringLiteral("column types are %1, expected %2\n  statement:\n%3")
                    .arg(types, wanted, indented(rec.text)));
    }

    const QStringList forward = readForward(q);
    compareRows(compared, forward, QStringLiteral("query"));
    if (q.recordCount() != forward.size())
        failAt(rec.line,
            QStringLiteral("recordCount() is %1 but %2 rows were read\n  statement:\n%3")
                .arg(q.recordCount())
                .arg(forward.size())
                .arg(indented(rec.text)));
    const QStringList backward = readBackward(q);
    if (backward != forward)
        failAt(rec.line,
            QStringLiteral(
                "reading from the last row back gives other rows\n  statement:\n%1\n  forward:\n%2\n  backward:\n%3")
                .arg(indented(rec.text), listed(forward), listed(backward)));
    q.close();
}

void StatementRunner::filter(const StatementRecord& rec)
{
    if (rec.args.size() != 1)
        throw std::runtime_error("filter needs one table name");
    Table table(rec.args[0]);
    table.setFolder(folder_);
    table.setFileName(rec.args[0]);
    table.setFilter(rec.text);
    table.open();
    compareRows(rec, readForward(table), QStringLiteral("filter"));
}

void StatementRunner::layout(const StatementRecord& rec)
{
    if (rec.args.size() != 1)
        throw std::runtime_error("layout needs one table name");
    auto file = DbfFile::open(path(rec.args[0]), OpenMode::Shared);
    QStringList actual;
    for (const FieldDef& f : file->fields())
        actual.append(
            QStringLiteral("%1 %2 %3 %4").arg(f.name.toUpper()).arg(QLatin1Char(f.type)).arg(f.length).arg(f.decimals));
    QStringList expected;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    for (const QString& line : rec.body)
        expected.append(line.trimmed().split(spaces).join(QLatin1Char(' ')).toUpper());
    if (actual != expected)
        failAt(rec.line,
            QStringLiteral("%1 has the fields\n%2\n  expected\n%3").arg(rec.args[0], listed(actual), listed(expected)));
}

} // namespace kyo::test
