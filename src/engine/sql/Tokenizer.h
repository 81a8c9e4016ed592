#pragma once

#include <QString>
#include <vector>

namespace kyo::engine::sql
{

enum class TokenKind {
    Space, // white space and comments
    Word, // a keyword or a bare name
    Number,
    String, // '...'
    QuotedName, // "..." (a table name, an alias or a string literal, by position)
    Bracketed, // [...] or `...`: always a name
    Parameter, // :name, @name, $name, ?, ?NNN
    Symbol, // operators and punctuation
};

struct Token {
    TokenKind kind = TokenKind::Space;
    qsizetype begin = 0; // position in the statement
    qsizetype end = 0;
    QString text; // Word, Number, Symbol, Parameter: as written; String, QuotedName, Bracketed: the content, unescaped
    bool isComment = false;

    bool isWord(const char* keyword) const; // case-insensitive
    bool isSymbol(const char* symbol) const;
};

// Splits a statement into tokens the way SQLite reads it. Throws EngineError
// (carrying the statement) for an unterminated literal, name or comment.
std::vector<Token> tokenize(const QString& statement);

// The SQLite spellings of a string literal and a quoted name.
QString quoteLiteral(const QString& text);
QString quoteName(const QString& name);

} // namespace kyo::engine::sql
