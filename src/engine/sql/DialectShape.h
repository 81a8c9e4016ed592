#pragma once

#include "Dialect.h"
#include "Tokenizer.h"

#include <optional>
#include <vector>

namespace kyo::engine::sql
{

// Where a table name stands among the significant tokens [first, last).
struct TableOccurrence {
    int first = 0;
    int last = 0;
    int table = 0;
};

// A translated statement seen token by token: the significant tokens, their
// parenthesis depth and where each one's translation starts in the output.
struct StatementText {
    const QString& statement;
    const std::vector<Token>& tokens;
    const std::vector<size_t>& significant;
    const std::vector<int>& depth;
    const std::vector<qsizetype>& outputPosition; // one more than the tokens: the end
    const QString& output;
    const std::vector<TableOccurrence>& occurrences;

    int count() const { return static_cast<int>(significant.size()); }
    const Token& token(int k) const { return tokens[significant[static_cast<size_t>(k)]]; }
    // The translation of the significant tokens [from, to), trimmed.
    QString translated(int from, int to) const;
    const TableOccurrence* occurrenceAt(int k) const;
};

// The statement shapes the engine runs without SQLite holding the rows.
std::optional<SimpleSelect> findSimpleSelect(const StatementText& text, StatementKind kind);
std::optional<RecordCopy> findRecordCopy(const StatementText& text, StatementKind kind);
std::optional<RecordUpdate> findRecordUpdate(const StatementText& text, StatementKind kind);

} // namespace kyo::engine::sql
