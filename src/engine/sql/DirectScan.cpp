#include "DirectScan.h"

#include "Session.h"

#include <algorithm>
#include <sqlite3.h>

namespace kyo::engine::sql
{

namespace
{

constexpr size_t kBlockBytes = 256 * 1024;

} // namespace

std::optional<DirectScan> DirectScan::make(Session& session, const TableBinding& table, const QStringList& names,
    const QString& sqliteCondition, const std::map<QString, Value>& params, const QString& statement)
{
    const auto terms = conditionTerms(sqliteCondition);
    if (!terms)
        return std::nullopt;
    const RecordLayout& layout = *table.layout;
    std::vector<int> fields;
    QString values = QStringLiteral("SELECT 0");
    for (const ConditionTerm& term : *terms) {
        if (!term.qualifier.isEmpty() && !names.contains(term.qualifier, Qt::CaseInsensitive))
            return std::nullopt;
        const int field = layout.columnIndex(term.column);
        if (field < 0)
            return std::nullopt;
        const char type = layout.fields()[static_cast<size_t>(field)].type;
        // a column alone is a truth test only for numbers and logical fields
        if (term.kind != ConditionTerm::Kind::Compare && type != 'N' && type != 'F' && type != 'L')
            return std::nullopt;
        fields.push_back(field);
        values
            += QStringLiteral(", ") + (term.kind == ConditionTerm::Kind::Compare ? term.valueSql : QStringLiteral("0"));
    }
    DirectScan scan;
    // SQLite reads the literals and parameters, exactly as in the statement
    Statement constants(session, values, statement);
    constants.bind(params);
    if (!constants.step())
        return std::nullopt;
    for (size_t i = 0; i < terms->size(); ++i) {
        const ConditionTerm& term = (*terms)[i];
        const CompareOp op = term.kind == ConditionTerm::Kind::IsTrue ? CompareOp::Ne
            : term.kind == ConditionTerm::Kind::IsFalse               ? CompareOp::Eq
                                                                      : term.op;
        sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(constants.get(), static_cast<int>(i) + 1));
        if (!value)
            return std::nullopt;
        RawPredicate p(layout, fields[i], op, value, true);
        sqlite3_value_free(value);
        if (p.rejectsAll())
            scan.none_ = true;
        else if (!p.acceptsAll())
            scan.predicates_.push_back(std::move(p));
    }
    return scan;
}

bool DirectScan::matches(const char* record) const
{
    if (none_)
        return false;
    for (const RawPredicate& p : predicates_)
        if (!p.test(record))
            return false;
    return true;
}

void DirectScan::forEachRun(
    DbfFile& file, const std::function<void(std::uint32_t, const char*, std::uint32_t)>& visit) const
{
    if (none_)
        return;
    const std::uint32_t count = file.recordCount();
    const auto length = static_cast<size_t>(file.recordLength());
    const auto perBlock = static_cast<std::uint32_t>(std::max<size_t>(1, kBlockBytes / length));
    std::vector<char> block(perBlock * length);
    for (std::uint32_t first = 0; first < count;) {
        const std::uint32_t got = file.readRecords(first, std::min(perBlock, count - first), block.data());
        if (got == 0)
            break;
        std::uint32_t run = 0;
        for (std::uint32_t i = 0; i < got; ++i) {
            const char* record = block.data() + static_cast<size_t>(i) * length;
            if (*record != '*' && matches(record))
                continue;
            if (i > run)
                visit(first + run, block.data() + static_cast<size_t>(run) * length, i - run);
            run = i + 1;
        }
        if (got > run)
            visit(first + run, block.data() + static_cast<size_t>(run) * length, got - run);
        first += got;
    }
}

void DirectScan::forEach(DbfFile& file, const std::function<void(std::uint32_t, const char*)>& visit) const
{
    const auto length = static_cast<size_t>(file.recordLength());
    forEachRun(file, [&](std::uint32_t first, const char* records, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i)
            visit(first + i, records + static_cast<size_t>(i) * length);
    });
}

} // namespace kyo::engine::sql
