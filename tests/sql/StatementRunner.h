#pragma once

#include "StatementFile.h"

#include "engine/Value.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace kyo::engine
{
class Table;
}

namespace kyo::test
{

struct StatementFailure {
    int line = 0;
    QString message;
};

// Runs the records of one statement file in a folder of its own, through the
// engine's Query and Table objects, and collects every mismatch.
class StatementRunner
{
public:
    explicit StatementRunner(QString folder); // ends with '/'
    ~StatementRunner();

    std::vector<StatementFailure> run(const StatementFile& file);

private:
    void runRecord(const StatementRecord& rec);
    void create(const StatementRecord& rec);
    void rows(const StatementRecord& rec);
    void copy(const StatementRecord& rec);
    void removeFile(const StatementRecord& rec);
    void open(const StatementRecord& rec);
    void close(const StatementRecord& rec);
    void empty(const StatementRecord& rec);
    void param(const StatementRecord& rec);
    void statement(const StatementRecord& rec);
    void append(const StatementRecord& rec);
    void query(const StatementRecord& rec);
    void filter(const StatementRecord& rec);
    void layout(const StatementRecord& rec);

    void compareRows(const StatementRecord& rec, const QStringList& actual, const QString& what);
    void failAt(int line, const QString& message);
    QString path(const QString& name) const;
    // The runner's own open table of that name, or a fresh exclusive one.
    engine::Table& tableFor(const QString& name, std::unique_ptr<engine::Table>& temporary);

    QString folder_;
    std::map<QString, engine::Value> params_;
    std::map<QString, std::unique_ptr<engine::Table>> openTables_; // by lower-case name
    std::vector<StatementFailure> failures_;
};

// A typed value as the tests and kyosql write it: YYYY-MM-DD is a date, a
// number is a number, anything else is text.
engine::Value typedValue(const QString& text);

} // namespace kyo::test
