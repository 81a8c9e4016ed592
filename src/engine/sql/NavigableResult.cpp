#include "NavigableResult.h"

#include "DirectScan.h"
#include "Session.h"
#include "SortKey.h"
#include "Tokenizer.h"

#include <sqlite3.h>

namespace kyo::engine::sql
{

namespace
{

constexpr size_t kReadAheadBytes = 64 * 1024;

} // namespace

NavigableResult::NavigableResult(std::shared_ptr<DbfFile> file, FieldList fields, std::vector<int> fieldIndex)
    : file_(std::move(file))
    , fields_(std::move(fields))
    , fieldIndex_(std::move(fieldIndex))
{
}

bool NavigableResult::columnsOf(const RecordLayout& layout, const SimpleSelect& select, FieldList& fields,
                                std::vector<int>& index)
{
    auto addColumn = [&](int field, const QString& name) {
        FieldDef f = layout.fields()[static_cast<size_t>(field)];
        f.name = name;
        fields.push_back(f);
        index.push_back(field);
    };
    if (select.allColumns) {
        for (int i = 0; i < layout.fieldCount(); ++i)
            addColumn(i, layout.columnNames()[i]);
        return true;
    }
    for (const SimpleSelect::Column& c : select.columns) {
        const int field = layout.columnIndex(c.name);
        if (field < 0)
            return false;
        addColumn(field, c.alias.isEmpty() ? layout.columnNames()[field] : c.alias);
    }
    return true;
}

std::unique_ptr<NavigableResult> NavigableResult::build(
    Session& session, const SimpleSelect& select, const std::map<QString, Value>& params, const QString& statement)
{
    TableBinding& binding = session.binding(static_cast<size_t>(select.table));
    const RecordLayout& layout = *binding.layout;
    FieldList fields;
    std::vector<int> index;
    if (!columnsOf(layout, select, fields, index))
        return nullptr;

    // ORDER BY plain fields is sorted here on record numbers; anything else
    // SQLite sorts.
    std::vector<std::pair<int, bool>> keys;
    bool ownSort = !select.orderBySql.isEmpty() && select.plainOrder && !select.orderKeys.empty();
    for (const SimpleSelect::OrderKey& key : select.orderKeys) {
        if (!ownSort)
            break;
        int field = -1;
        for (size_t j = 0; j < select.columns.size() && field < 0; ++j)
            if (select.columns[j].alias.compare(key.column, Qt::CaseInsensitive) == 0)
                field = index[j];
        if (field < 0)
            field = layout.columnIndex(key.column);
        if (field < 0)
            ownSort = false;
        else
            keys.emplace_back(field, key.descending);
    }

    std::unique_ptr<NavigableResult> result(new NavigableResult(binding.file, fields, index));
    DbfFile& file = *binding.file;
    const QString where = select.whereSql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + select.whereSql;
    const QString recordNumber = quoteName(QLatin1String(RecordLayout::kRecordNumberColumn));
    // a condition of plain comparisons runs on the raw records
    const auto direct
        = DirectScan::make(session, binding, { binding.identifier, select.alias }, select.whereSql, params, statement);
    if (select.orderBySql.isEmpty()) {
        result->rows_.reserve(file.knownRecordCount());
        if (direct) {
            direct->forEach(file, [&](std::uint32_t n, const char*) { result->rows_.push_back(n); });
        } else {
            Statement rows(session,
                QStringLiteral("SELECT ") + recordNumber + QStringLiteral(" FROM ") + select.fromSql + where,
                statement);
            rows.bind(params);
            while (rows.step())
                result->rows_.push_back(static_cast<std::uint32_t>(sqlite3_column_int64(rows.get(), 0)));
        }
    } else if (ownSort) {
        RowFeed feed = [&](const std::function<void(std::uint32_t, const char*)>& visit) {
            if (direct) {
                direct->forEach(file, visit);
                return;
            }
            Statement rows(session,
                QStringLiteral("SELECT ") + recordNumber + QStringLiteral(", ")
                    + quoteName(QLatin1String(RecordLayout::kRecordColumn)) + QStringLiteral(" FROM ") + select.fromSql
                    + where,
                statement);
            rows.bind(params);
            while (rows.step()) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows.get(), 1));
                if (bytes && sqlite3_column_bytes(rows.get(), 1) == file.recordLength())
                    visit(static_cast<std::uint32_t>(sqlite3_column_int64(rows.get(), 0)), bytes);
            }
        };
        result->rows_ = sortedRecordNumbers(feed, SortKeyEncoder(layout, keys), file);
    } else {
        Statement rows(session,
            QStringLiteral("SELECT ") + select.selectListSql + QStringLiteral(", ") + recordNumber
                + QStringLiteral(" FROM ") + select.fromSql + where + QStringLiteral(" ORDER BY ") + select.orderBySql,
            statement);
        rows.bind(params);
        const int last = sqlite3_column_count(rows.get()) - 1;
        while (rows.step())
            result->rows_.push_back(static_cast<std::uint32_t>(sqlite3_column_int64(rows.get(), last)));
    }
    return result;
}

const char* NavigableResult::record(std::int64_t row)
{
    const std::uint32_t n = rows_[static_cast<size_t>(row)];
    const auto length = static_cast<size_t>(file_->recordLength());
    if (n >= cacheFirst_ && n - cacheFirst_ < cacheCount_)
        return cache_.data() + static_cast<size_t>(n - cacheFirst_) * length;
    // A walk in record order reads ahead; a jump reads the one record.
    const bool walking = row + 1 < size() && rows_[static_cast<size_t>(row) + 1] == n + 1;
    const auto wanted = walking ? static_cast<std::uint32_t>(std::max<size_t>(1, kReadAheadBytes / length)) : 1u;
    cache_.resize(wanted * length);
    std::uint32_t got = wanted > 1 ? file_->readRecords(n, wanted, cache_.data()) : 0;
    if (got == 0) {
        cacheCount_ = 0;
        file_->readRecord(n, cache_.data());
        got = 1;
    }
    cacheFirst_ = n;
    cacheCount_ = got;
    return cache_.data();
}

Value NavigableResult::value(std::int64_t row, int column)
{
    return file_->value(record(row), fieldIndex_[static_cast<size_t>(column)]);
}

std::int64_t NavigableResult::recordNumber(std::int64_t row) const
{
    const std::uint32_t n = rows_[static_cast<size_t>(row)];
    return n == kRemoved ? -1 : n;
}

void NavigableResult::checkValue(int column, const Value& v) const
{
    std::vector<char> probe(static_cast<size_t>(file_->recordLength()), ' ');
    file_->setValue(probe.data(), fieldIndex_[static_cast<size_t>(column)], v);
}

std::int64_t NavigableResult::post(std::int64_t row, bool inserting, const std::vector<std::optional<Value>>& pending)
{
    const auto length = static_cast<size_t>(file_->recordLength());
    std::vector<char> record(length);
    auto apply = [&] {
        for (size_t i = 0; i < pending.size() && i < fieldIndex_.size(); ++i)
            if (pending[i])
                file_->setValue(record.data(), fieldIndex_[i], *pending[i]);
    };
    cacheCount_ = 0;
    if (inserting) {
        file_->blankRecord(record.data());
        apply();
        record[0] = ' ';
        rows_.push_back(file_->append(record.data()));
        return size() - 1;
    }
    const std::uint32_t n = rows_[static_cast<size_t>(row)];
    std::vector<char> original(length);
    file_->readRecord(n, original.data());
    if (original[0] == '*')
        throw EngineError(QStringLiteral("record %1 was deleted by another user").arg(n + 1), file_->path());
    record = original;
    apply();
    file_->writeRecord(n, record.data(), original.data());
    return row;
}

void NavigableResult::remove(std::int64_t row)
{
    const std::uint32_t n = rows_[static_cast<size_t>(row)];
    const auto length = static_cast<size_t>(file_->recordLength());
    std::vector<char> original(length);
    file_->readRecord(n, original.data());
    cacheCount_ = 0;
    if (original[0] != '*') {
        std::vector<char> record = original;
        record[0] = '*';
        file_->writeRecord(n, record.data(), original.data());
    }
    rows_[static_cast<size_t>(row)] = kRemoved;
    ++removed_;
}

std::int64_t QueryResult::post(std::int64_t, bool, const std::vector<std::optional<Value>>&)
{
    throw EngineError(QStringLiteral(N_("the result of this query cannot be changed")));
}

void QueryResult::remove(std::int64_t)
{
    throw EngineError(QStringLiteral(N_("the result of this query cannot be changed")));
}

} // namespace kyo::engine::sql
