#include "Session.h"

#include "DbfModule.h"
#include "Functions.h"
#include "Tokenizer.h"

#include <sqlite3.h>

namespace kyo::engine::sql
{

namespace
{

// The functions the dialect has: aggregates, text, number and date
// functions that only compute a value. Anything else SQLite offers (such as
// fts3_tokenizer, which hands out and takes library addresses, or
// load_extension) is refused.
bool allowedFunction(const char* name)
{
    static const char* const allowed[] = {
        "abs", "avg", "ceil", "ceiling", "char", "coalesce", "concat", "concat_ws", "count", "date", "datetime",
        "floor", "format", "glob", "group_concat", "hex", "ifnull", "iif", "instr", "julianday", "length",
        "like", "likelihood", "likely", "lower", "ltrim", "max", "min", "nullif", "printf", "quote", "replace",
        "round", "rtrim", "sign", "strftime", "string_agg", "substr", "substring", "sum", "time", "total", "trim",
        "trunc", "typeof", "unicode", "unlikely", "upper",
    };
    if (!name)
        return false;
    for (const char* a : allowed)
        if (sqlite3_stricmp(name, a) == 0)
            return true;
    return false;
}

// Statements of the dialect read and write tables and call the dialect's
// functions; nothing else gets through once a session is locked down.
int authorize(void*, int action, const char*, const char* function, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return allowedFunction(function) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

} // namespace

Session::Session()
{
    const int rc
        = sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw EngineError(QStringLiteral(N_("cannot start the SQL engine: ")) + message);
    }
    sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // a quoted name is a name: one that matches no column is an error, not a string
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    registerFunctions(db_);
    registerDbfModule(db_, this);
}

Session::~Session()
{
    sqlite3_close_v2(db_);
}

TableBinding& Session::addTable(const QString& identifier, std::shared_ptr<DbfFile> file)
{
    auto binding = std::make_unique<TableBinding>();
    binding->identifier = identifier;
    binding->layout = std::make_unique<RecordLayout>(file->fields(), file->codePage());
    binding->file = std::move(file);
    bindings_.push_back(std::move(binding));
    const QByteArray sql = (QStringLiteral("CREATE VIRTUAL TABLE ") + quoteName(identifier) + QStringLiteral(" USING ")
        + QLatin1String(kDbfModule) + QLatin1Char('(') + QString::number(bindings_.size() - 1) + QLatin1Char(')'))
                               .toUtf8();
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raise(identifier);
    return *bindings_.back();
}

TableBinding& Session::addRecordTable(const QString& identifier, const FieldList& fields, const CodePage& page)
{
    auto binding = std::make_unique<TableBinding>();
    binding->identifier = identifier;
    binding->layout = std::make_unique<RecordLayout>(fields, page);
    bindings_.push_back(std::move(binding));
    const QByteArray sql = (QStringLiteral("CREATE VIRTUAL TABLE ") + quoteName(identifier) + QStringLiteral(" USING ")
        + QLatin1String(kDbfModule) + QLatin1Char('(') + QString::number(bindings_.size() - 1) + QLatin1Char(')'))
                               .toUtf8();
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raise(identifier);
    return *bindings_.back();
}

void Session::lockDown()
{
    sqlite3_set_authorizer(db_, authorize, nullptr);
}

void Session::keepError(const EngineError& e)
{
    if (!error_)
        error_ = e;
}

void Session::raise(const QString& statement)
{
    if (error_) {
        const EngineError kept = *error_;
        error_.reset();
        throw EngineError(kept.message(), kept.file(), statement);
    }
    throw EngineError(QString::fromUtf8(sqlite3_errmsg(db_)), {}, statement);
}

Statement::Statement(Session& session, const QString& sql, const QString& statement)
    : session_(session)
    , statement_(statement)
{
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(session.db(), text.constData(), static_cast<int>(text.size()), 0, &stmt_, &tail)
        != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        session.raise(statement);
    }
    if (!stmt_)
        throw EngineError(QStringLiteral(N_("the statement is empty")), {}, statement);
    for (const char* p = tail; p && p < text.constData() + text.size(); ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f') {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw EngineError(QStringLiteral(N_("only one statement can run at a time")), {}, statement);
        }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bind(const std::map<QString, Value>& params)
{
    const int count = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(stmt_, i);
        if (!raw)
            throw EngineError(QStringLiteral(N_("parameters must be named (:name)")), {}, statement_);
        const QString name = QString::fromUtf8(raw + 1);
        auto it = params.find(name);
        if (it == params.end())
            for (auto j = params.begin(); j != params.end(); ++j)
                if (j->first.compare(name, Qt::CaseInsensitive) == 0) {
                    it = j;
                    break;
                }
        if (it == params.end())
            throw EngineError(QStringLiteral("the parameter :%1 has no value").arg(name), {}, statement_);
        const Value& v = it->second;
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt_, i);
        } else if (v.isInt()) {
            rc = sqlite3_bind_int64(stmt_, i, v.toInt());
        } else if (v.isFloat()) {
            rc = sqlite3_bind_double(stmt_, i, v.toDouble());
        } else if (v.isBool()) {
            rc = sqlite3_bind_int(stmt_, i, v.toBool() ? 1 : 0);
        } else {
            // a date binds as the text of a date field
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt_, i, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            session_.raise(statement_);
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    session_.raise(statement_);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::changes() const
{
    return sqlite3_changes(session_.db());
}

} // namespace kyo::engine::sql
