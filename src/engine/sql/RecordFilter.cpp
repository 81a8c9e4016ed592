#include "engine/RecordFilter.h"

#include "Dialect.h"
#include "DirectScan.h"
#include "Session.h"
#include "Tokenizer.h"

#include "engine/DbfFile.h"

#include <QFileInfo>

namespace kyo::engine
{

namespace
{

// The condition runs as SELECT 1 FROM <the record> WHERE (<condition>) on a
// virtual table that holds the one record under test, so it has exactly the
// semantics of the same condition in a statement on the table.
class SqlRecordFilter : public RecordFilter
{
public:
    SqlRecordFilter(const QString& condition, const DbfFile& file)
    {
        const QString expression = sql::translateCondition(condition);
        QString identifier = QFileInfo(file.path()).completeBaseName();
        if (identifier.isEmpty() || identifier.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            identifier.prepend(QLatin1String("t_"));
        binding_ = &session_.addRecordTable(identifier, file.fields(), file.codePage());
        session_.lockDown();
        statement_ = std::make_unique<sql::Statement>(session_,
            QStringLiteral("SELECT 1 FROM ") + sql::quoteName(identifier) + QStringLiteral(" WHERE (") + expression
                + QStringLiteral("\n)"),
            condition);
        // comparisons of fields with constants need no SQLite step per record
        try {
            direct_ = sql::DirectScan::make(session_, *binding_, { identifier }, expression, {}, condition);
        } catch (const EngineError&) {
            direct_.reset(); // a parameter without a value: SQLite reads it as NULL
        }
    }

    bool matches(const DbfFile&, const char* record) override
    {
        if (direct_)
            return direct_->matches(record);
        binding_->record = record;
        statement_->reset();
        bool hit = false;
        try {
            hit = statement_->step();
        } catch (...) {
            binding_->record = nullptr;
            statement_->reset();
            throw;
        }
        statement_->reset();
        binding_->record = nullptr;
        return hit;
    }

private:
    sql::Session session_;
    sql::TableBinding* binding_ = nullptr;
    std::unique_ptr<sql::Statement> statement_;
    std::optional<sql::DirectScan> direct_;
};

} // namespace

std::unique_ptr<RecordFilter> RecordFilter::compile(const QString& condition, const DbfFile& file)
{
    try {
        return std::make_unique<SqlRecordFilter>(condition, file);
    } catch (const EngineError& e) {
        throw EngineError(e.message(), e.file().isEmpty() ? file.path() : e.file(), condition);
    }
}

} // namespace kyo::engine
