#include "Dialect.h"
#include "Tokenizer.h"

#include "engine/EngineError.h"

namespace kyo::engine::sql
{

namespace
{

bool isReservedWord(const Token& t)
{
    static const char* const words[] = { "AND", "OR", "NOT", "NULL", "TRUE", "FALSE", "BETWEEN", "IN", "LIKE", "GLOB",
        "IS", "EXISTS", "CASE", "SELECT", "COLLATE", "ESCAPE", "CAST", "WHEN", "THEN", "ELSE", "END", "REGEXP", "MATCH",
        "ISNULL", "NOTNULL", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP" };
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

// Reads a conjunction of comparisons from the significant tokens of a
// condition; any other shape makes the whole reading fail.
class TermReader
{
public:
    explicit TermReader(const QString& condition)
        : condition_(condition)
    {
        for (Token& t : tokenize(condition))
            if (t.kind != TokenKind::Space)
                tokens_.push_back(std::move(t));
    }

    std::optional<std::vector<ConditionTerm>> read()
    {
        if (tokens_.empty())
            return std::vector<ConditionTerm> {};
        if (!conjunction() || k_ != count())
            return std::nullopt;
        return terms_;
    }

private:
    int count() const { return static_cast<int>(tokens_.size()); }
    bool at(int k, const char* symbol) const { return k < count() && tokens_[static_cast<size_t>(k)].isSymbol(symbol); }
    bool atWord(int k, const char* word) const { return k < count() && tokens_[static_cast<size_t>(k)].isWord(word); }
    const Token& tok(int k) const { return tokens_[static_cast<size_t>(k)]; }
    bool endsTerm(int k) const { return k >= count() || at(k, ")") || atWord(k, "AND"); }

    bool conjunction()
    {
        if (!factor())
            return false;
        while (atWord(k_, "AND")) {
            ++k_;
            if (!factor())
                return false;
        }
        return true;
    }

    bool factor()
    {
        if (at(k_, "(")) {
            // deeply nested parentheses are not worth a deep recursion: SQLite takes them
            if (++depth_ > 64)
                return false;
            ++k_;
            if (!conjunction() || !at(k_, ")"))
                return false;
            ++k_;
            --depth_;
            return true;
        }
        if (atWord(k_, "NOT")) {
            ConditionTerm term;
            int k = k_ + 1;
            if (!column(k, term) || !endsTerm(k))
                return false;
            term.kind = ConditionTerm::Kind::IsFalse;
            terms_.push_back(term);
            k_ = k;
            return true;
        }
        ConditionTerm term;
        int k = k_;
        if (column(k, term)) {
            if (endsTerm(k)) {
                term.kind = ConditionTerm::Kind::IsTrue;
                terms_.push_back(term);
                k_ = k;
                return true;
            }
            if (atWord(k, "BETWEEN")) {
                ++k;
                ConditionTerm low = term, high = term;
                low.op = CompareOp::Ge;
                high.op = CompareOp::Le;
                if (!value(k, low.valueSql) || !atWord(k, "AND"))
                    return false;
                ++k;
                if (!value(k, high.valueSql) || !endsTerm(k))
                    return false;
                terms_.push_back(low);
                terms_.push_back(high);
                k_ = k;
                return true;
            }
            if (!comparison(k, term.op) || !value(k, term.valueSql) || !endsTerm(k))
                return false;
            terms_.push_back(term);
            k_ = k;
            return true;
        }
        // value OP column: the same comparison seen from the column
        QString valueSql;
        CompareOp op;
        if (!value(k, valueSql) || !comparison(k, op) || !column(k, term) || !endsTerm(k))
            return false;
        term.valueSql = valueSql;
        switch (op) {
        case CompareOp::Lt:
            term.op = CompareOp::Gt;
            break;
        case CompareOp::Le:
            term.op = CompareOp::Ge;
            break;
        case CompareOp::Gt:
            term.op = CompareOp::Lt;
            break;
        case CompareOp::Ge:
            term.op = CompareOp::Le;
            break;
        default:
            term.op = op;
        }
        terms_.push_back(term);
        k_ = k;
        return true;
    }

    static bool isName(const Token& t)
    {
        return (t.kind == TokenKind::Word && !isReservedWord(t)) || t.kind == TokenKind::QuotedName
            || t.kind == TokenKind::Bracketed;
    }

    bool column(int& k, ConditionTerm& term) const
    {
        if (k >= count() || !isName(tok(k)) || at(k + 1, "("))
            return false;
        if (at(k + 1, ".")) {
            if (k + 2 >= count() || !isName(tok(k + 2)))
                return false;
            term.qualifier = tok(k).text;
            term.column = tok(k + 2).text;
            k += 3;
        } else {
            term.column = tok(k).text;
            ++k;
        }
        return !at(k, ".");
    }

    bool comparison(int& k, CompareOp& op) const
    {
        if (k >= count() || tok(k).kind != TokenKind::Symbol)
            return false;
        const QString& s = tok(k).text;
        if (s == QLatin1String("=") || s == QLatin1String("=="))
            op = CompareOp::Eq;
        else if (s == QLatin1String("<>") || s == QLatin1String("!="))
            op = CompareOp::Ne;
        else if (s == QLatin1String("<"))
            op = CompareOp::Lt;
        else if (s == QLatin1String("<="))
            op = CompareOp::Le;
        else if (s == QLatin1String(">"))
            op = CompareOp::Gt;
        else if (s == QLatin1String(">="))
            op = CompareOp::Ge;
        else
            return false;
        ++k;
        return true;
    }

    bool value(int& k, QString& sql) const
    {
        if (k >= count())
            return false;
        const Token& t = tok(k);
        if (t.kind == TokenKind::String || t.kind == TokenKind::Number || t.kind == TokenKind::Parameter
            || t.isWord("NULL") || t.isWord("TRUE") || t.isWord("FALSE")) {
            sql = condition_.mid(t.begin, t.end - t.begin);
            ++k;
            return !at(k, ".") && !atWord(k, "COLLATE");
        }
        if ((t.isSymbol("-") || t.isSymbol("+")) && k + 1 < count() && tok(k + 1).kind == TokenKind::Number) {
            sql = t.text + tok(k + 1).text;
            k += 2;
            return !atWord(k, "COLLATE");
        }
        return false;
    }

    const QString& condition_;
    std::vector<Token> tokens_;
    std::vector<ConditionTerm> terms_;
    int k_ = 0;
    int depth_ = 0;
};

} // namespace

std::optional<std::vector<ConditionTerm>> conditionTerms(const QString& sqliteCondition)
{
    try {
        return TermReader(sqliteCondition).read();
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

} // namespace kyo::engine::sql
