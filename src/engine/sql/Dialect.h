#pragma once

#include "engine/FieldDef.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kyo::engine::sql
{

// The local-SQL dialect mapped onto SQLite: table names become the names of
// virtual tables over the dBase files, double-quoted literals become string
// literals, a trailing ';' goes. The translation is pure text work; nothing
// here opens a file.

enum class StatementKind { Select, Insert, Update, Delete, CreateTable };

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge };

// One term of a condition that is only comparisons of columns with
// constants joined by AND: column OP value, or a column alone (true when
// not zero) or NOT column (true when zero).
struct ConditionTerm {
    enum class Kind { Compare, IsTrue, IsFalse };
    Kind kind = Kind::Compare;
    QString qualifier; // the table or alias before the column, empty when none
    QString column;
    CompareOp op = CompareOp::Eq;
    QString valueSql; // a literal or a :parameter, as SQLite text
};

// A dBase file the statement names.
struct TableRef {
    QString fileName; // relative to the folder, ".dbf" added when the name had no extension
    QString identifier; // the virtual table's name in the SQLite text (unquoted)
};

// A SELECT of plain columns of one table, optionally with WHERE and ORDER BY:
// its rows can be kept as record numbers.
struct SimpleSelect {
    struct Column {
        QString name; // the column as written, without a table qualifier
        QString alias; // empty when none
    };
    struct OrderKey {
        QString column;
        bool descending = false;
    };
    int table = 0; // index into TranslatedStatement::tables
    bool allColumns = false; // SELECT *
    std::vector<Column> columns; // when not allColumns
    QString selectListSql; // the translated select list
    QString fromSql; // the translated table with its alias
    QString alias; // empty when none
    QString whereSql; // the translated condition, empty when none
    QString orderBySql; // the translated ORDER BY list, empty when none
    // The ORDER BY list as plain columns; empty when it has none or holds
    // anything else (expressions, ordinals, collations).
    std::vector<OrderKey> orderKeys;
    bool plainOrder = true;
};

// INSERT INTO a SELECT * FROM b [WHERE ...]: a whole-record copy when the two
// layouts match.
struct RecordCopy {
    int target = 0;
    int source = 0;
    QString fromSql;
    QString alias;
    QString whereSql;
};

// UPDATE t [alias] SET column = expression, ... [WHERE ...] naming no other
// table and t only once: its rows can be changed in one pass over the
// records.
struct RecordUpdate {
    struct Assignment {
        QString column; // without a table qualifier
        QString valueSql; // the translated expression
    };
    int table = 0;
    QString fromSql; // the translated table with its alias
    QString alias; // empty when none
    std::vector<Assignment> assignments;
    QString whereSql; // the translated condition, empty when none
};

struct TranslatedStatement {
    StatementKind kind = StatementKind::Select;
    QString sql; // the SQLite text (empty for CREATE TABLE)
    std::vector<TableRef> tables; // each file once, in order of first mention
    int target = -1; // the table written by INSERT, UPDATE, DELETE, CREATE TABLE
    QStringList parameters; // named parameters without the colon, in order of first use
    FieldList createFields; // CREATE TABLE: the dBase fields to create
    std::optional<SimpleSelect> simpleSelect;
    std::optional<RecordCopy> recordCopy;
    std::optional<RecordUpdate> recordUpdate;
};

// CREATE TABLE column types map to dBase fields: CHAR(n) is C(n); DECIMAL(p,s)
// and NUMERIC(p,s) are N(p+2,s) for s > 0 (room for the sign and the point)
// and N(p+1,0) for s = 0; SMALLINT is N(6,0), INTEGER N(11,0), DATE D and
// BOOLEAN L.
//
// Throws EngineError (carrying the statement) for what the dialect refuses:
// an unterminated literal, a second statement, a statement kind other than
// SELECT, INSERT, UPDATE, DELETE and CREATE TABLE, a table name that leaves
// the folder, a CREATE TABLE column type it cannot store.
TranslatedStatement translate(const QString& statement);

// A condition without the word WHERE (a table filter) as a SQLite
// expression; it can never reach outside the parentheses it is put in.
QString translateCondition(const QString& condition);

// The terms of a translated condition (SQLite text) that is a conjunction of
// plain comparisons, such as VOUDAT >= :d1 AND VOUCUR = 'EUR'; nullopt for
// anything else (OR, functions, sub-selects, COLLATE). An empty condition
// has no terms.
std::optional<std::vector<ConditionTerm>> conditionTerms(const QString& sqliteCondition);

} // namespace kyo::engine::sql
