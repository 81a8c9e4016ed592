#include "DialectShape.h"

namespace kyo::engine::sql
{

namespace
{

bool isAnyWord(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

// Words that follow a table in a FROM list and so are not its alias.
bool isClauseWord(const Token& t)
{
    return isAnyWord(t,
        { "WHERE", "ORDER", "GROUP", "HAVING", "LIMIT", "UNION", "EXCEPT", "INTERSECT", "WINDOW", "JOIN", "LEFT",
            "RIGHT", "FULL", "INNER", "CROSS", "NATURAL", "OUTER", "ON", "USING", "INDEXED", "NOT", "SET", "VALUES",
            "SELECT" });
}

// Clauses that make a result more than rows of one table.
bool isGroupingWord(const Token& t)
{
    return isAnyWord(t, { "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT", "LIMIT", "WINDOW", "OFFSET" });
}

bool isColumnName(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::Bracketed;
}

bool isAliasName(const Token& t)
{
    return (t.kind == TokenKind::Word && !isClauseWord(t) && !t.isWord("FROM")) || t.kind == TokenKind::QuotedName
        || t.kind == TokenKind::Bracketed;
}

// [qualifier .] name: returns the tokens it takes from k (0 for none).
int columnReference(const StatementText& text, int k, int end, QString& name)
{
    if (k >= end)
        return 0;
    const Token& first = text.token(k);
    if (k + 2 < end && text.token(k + 1).isSymbol(".")) {
        const Token& second = text.token(k + 2);
        const bool qualifier = first.kind == TokenKind::Word || first.kind == TokenKind::QuotedName
            || first.kind == TokenKind::Bracketed;
        if (!qualifier || !isColumnName(second))
            return 0;
        name = second.text;
        return 3;
    }
    if (!isColumnName(first))
        return 0;
    name = first.text;
    return 1;
}

// Splits [from, to) at the commas of depth 0; false when a parenthesis
// (a function, a sub-select) is inside.
bool splitList(const StatementText& text, int from, int to, std::vector<std::pair<int, int>>& items)
{
    int start = from;
    for (int k = from; k < to; ++k) {
        const Token& t = text.token(k);
        if (t.isSymbol("(") || t.isSymbol(")"))
            return false;
        if (t.isSymbol(",")) {
            items.emplace_back(start, k);
            start = k + 1;
        }
    }
    items.emplace_back(start, to);
    for (const auto& [a, b] : items)
        if (a >= b)
            return false;
    return true;
}

bool parseColumns(const StatementText& text, int from, int to, SimpleSelect& select)
{
    if (to - from == 1 && text.token(from).isSymbol("*")) {
        select.allColumns = true;
        return true;
    }
    if (to - from == 3 && text.token(from + 1).isSymbol(".") && text.token(from + 2).isSymbol("*")) {
        select.allColumns = true;
        return true;
    }
    std::vector<std::pair<int, int>> items;
    if (!splitList(text, from, to, items))
        return false;
    for (const auto& [a, b] : items) {
        SimpleSelect::Column column;
        const int used = columnReference(text, a, b, column.name);
        if (used == 0)
            return false;
        int k = a + used;
        if (k < b && text.token(k).isWord("AS"))
            ++k;
        if (k < b) {
            if (!isAliasName(text.token(k)) || k + 1 != b)
                return false;
            column.alias = text.token(k).text;
        } else if (k != b) {
            return false;
        }
        select.columns.push_back(column);
    }
    return true;
}

void parseOrderKeys(const StatementText& text, int from, int to, SimpleSelect& select)
{
    std::vector<std::pair<int, int>> items;
    if (!splitList(text, from, to, items)) {
        select.plainOrder = false;
        return;
    }
    for (const auto& [a, b] : items) {
        SimpleSelect::OrderKey key;
        const int used = columnReference(text, a, b, key.column);
        int k = a + used;
        if (used > 0 && k < b && (text.token(k).isWord("ASC") || text.token(k).isWord("DESC"))) {
            key.descending = text.token(k).isWord("DESC");
            ++k;
        }
        if (used == 0 || k != b) {
            select.plainOrder = false;
            select.orderKeys.clear();
            return;
        }
        select.orderKeys.push_back(key);
    }
}

// After the table of a FROM at k: skips its alias; returns the token after it.
int skipAlias(const StatementText& text, int k, QString& alias)
{
    if (k < text.count() && text.token(k).isWord("AS")) {
        if (k + 1 >= text.count() || !isAliasName(text.token(k + 1)))
            return -1;
        alias = text.token(k + 1).text;
        return k + 2;
    }
    if (k < text.count() && isAliasName(text.token(k))) {
        alias = text.token(k).text;
        return k + 1;
    }
    return k;
}

} // namespace

QString StatementText::translated(int from, int to) const
{
    const qsizetype a = outputPosition[static_cast<size_t>(from)];
    const qsizetype b = outputPosition[static_cast<size_t>(to)];
    return output.mid(a, b - a).trimmed();
}

const TableOccurrence* StatementText::occurrenceAt(int k) const
{
    for (const TableOccurrence& o : occurrences)
        if (o.first == k)
            return &o;
    return nullptr;
}

std::optional<SimpleSelect> findSimpleSelect(const StatementText& text, StatementKind kind)
{
    if (kind != StatementKind::Select)
        return std::nullopt;
    const int n = text.count();
    int k = 1;
    if (k < n && text.token(k).isWord("DISTINCT"))
        return std::nullopt;
    if (k < n && text.token(k).isWord("ALL"))
        ++k;
    const int listStart = k;
    int from = -1;
    for (int j = k; j < n; ++j)
        if (text.depth[static_cast<size_t>(j)] == 0 && text.token(j).isWord("FROM")) {
            from = j;
            break;
        }
    if (from < 0)
        return std::nullopt;
    SimpleSelect select;
    if (!parseColumns(text, listStart, from, select))
        return std::nullopt;
    select.selectListSql = text.translated(listStart, from);
    const TableOccurrence* table = text.occurrenceAt(from + 1);
    if (!table)
        return std::nullopt;
    select.table = table->table;
    int j = skipAlias(text, table->last, select.alias);
    if (j < 0)
        return std::nullopt;
    select.fromSql = text.translated(from + 1, j);
    if (j < n && text.token(j).isWord("WHERE")) {
        const int whereStart = j + 1;
        for (j = whereStart; j < n; ++j) {
            if (text.depth[static_cast<size_t>(j)] != 0)
                continue;
            if (text.token(j).isWord("ORDER"))
                break;
            if (isGroupingWord(text.token(j)))
                return std::nullopt;
        }
        select.whereSql = text.translated(whereStart, j);
        if (select.whereSql.isEmpty())
            return std::nullopt;
    }
    if (j < n && text.token(j).isWord("ORDER")) {
        if (j + 1 >= n || !text.token(j + 1).isWord("BY"))
            return std::nullopt;
        const int orderStart = j + 2;
        for (int m = orderStart; m < n; ++m)
            if (text.depth[static_cast<size_t>(m)] == 0 && isGroupingWord(text.token(m)))
                return std::nullopt;
        select.orderBySql = text.translated(orderStart, n);
        if (select.orderBySql.isEmpty())
            return std::nullopt;
        parseOrderKeys(text, orderStart, n, select);
        j = n;
    }
    if (j != n)
        return std::nullopt;
    return select;
}

std::optional<RecordCopy> findRecordCopy(const StatementText& text, StatementKind kind)
{
    if (kind != StatementKind::Insert)
        return std::nullopt;
    const int n = text.count();
    const TableOccurrence* target = text.occurrenceAt(2);
    if (!target)
        return std::nullopt;
    const int k = target->last;
    if (k + 3 >= n || !text.token(k).isWord("SELECT") || !text.token(k + 1).isSymbol("*")
        || !text.token(k + 2).isWord("FROM"))
        return std::nullopt;
    const TableOccurrence* source = text.occurrenceAt(k + 3);
    if (!source)
        return std::nullopt;
    RecordCopy copy;
    int j = skipAlias(text, source->last, copy.alias);
    if (j < 0)
        return std::nullopt;
    copy.target = target->table;
    copy.source = source->table;
    copy.fromSql = text.translated(k + 3, j);
    if (j < n) {
        if (!text.token(j).isWord("WHERE"))
            return std::nullopt;
        for (int m = j + 1; m < n; ++m)
            if (text.depth[static_cast<size_t>(m)] == 0
                && (isGroupingWord(text.token(m)) || text.token(m).isWord("ORDER")))
                return std::nullopt;
        copy.whereSql = text.translated(j + 1, n);
        if (copy.whereSql.isEmpty())
            return std::nullopt;
    }
    return copy;
}

std::optional<RecordUpdate> findRecordUpdate(const StatementText& text, StatementKind kind)
{
    if (kind != StatementKind::Update || text.occurrences.size() != 1)
        return std::nullopt;
    const int n = text.count();
    const TableOccurrence* table = text.occurrenceAt(1);
    if (!table)
        return std::nullopt;
    RecordUpdate update;
    update.table = table->table;
    int k = skipAlias(text, table->last, update.alias);
    if (k < 0 || k >= n || !text.token(k).isWord("SET"))
        return std::nullopt;
    update.fromSql = text.translated(1, k);
    ++k;
    auto endsValue = [&](int m) {
        const Token& t = text.token(m);
        return text.depth[static_cast<size_t>(m)] == 0
            && (t.isSymbol(",") || isAnyWord(t, { "WHERE", "FROM", "RETURNING", "ORDER", "LIMIT" }));
    };
    // column = expression, split at the commas outside parentheses
    while (k < n) {
        RecordUpdate::Assignment a;
        const int used = columnReference(text, k, n, a.column);
        if (used == 0 || k + used >= n || !text.token(k + used).isSymbol("="))
            return std::nullopt;
        const int start = k + used + 1;
        int end = start;
        while (end < n && !endsValue(end))
            ++end;
        if (end == start)
            return std::nullopt;
        a.valueSql = text.translated(start, end);
        update.assignments.push_back(a);
        k = end;
        if (k < n && text.token(k).isSymbol(","))
            ++k;
        else
            break;
    }
    if (update.assignments.empty())
        return std::nullopt;
    if (k < n) {
        if (!text.token(k).isWord("WHERE"))
            return std::nullopt;
        for (int m = k + 1; m < n; ++m)
            if (text.depth[static_cast<size_t>(m)] == 0
                && isAnyWord(text.token(m), { "FROM", "RETURNING", "ORDER", "LIMIT" }))
                return std::nullopt;
        update.whereSql = text.translated(k + 1, n);
        if (update.whereSql.isEmpty())
            return std::nullopt;
    }
    return update;
}

} // namespace kyo::engine::sql
