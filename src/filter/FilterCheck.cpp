#include "filter/FilterCheck.h"

#include "engine/DbfFile.h"
#include "engine/EngineError.h"
#include "engine/RecordFilter.h"
#include "engine/sql/Dialect.h"
#include "engine/sql/Tokenizer.h"

#include <QFileInfo>
#include <QSet>

namespace kyo::filter
{

namespace
{

using engine::sql::Token;
using engine::sql::TokenKind;

// Words that begin or join statements, or reach beyond one table's record.
const QSet<QString>& refusedWords()
{
    static const QSet<QString> words {QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
        QStringLiteral("ATTACH"), QStringLiteral("DETACH"), QStringLiteral("PRAGMA"), QStringLiteral("VACUUM"),
        QStringLiteral("WITH"), QStringLiteral("INTO"), QStringLiteral("VALUES"), QStringLiteral("ORDER"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
        QStringLiteral("WINDOW"), QStringLiteral("OVER"), QStringLiteral("EXISTS"), QStringLiteral("RAISE"),
        QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("REINDEX"),
        QStringLiteral("ANALYZE"), QStringLiteral("EXPLAIN")};
    return words;
}

// What may stand before an opening parenthesis: the dialect's functions on
// a field and the operators that take a list.
const QSet<QString>& allowedBeforeParenthesis()
{
    static const QSet<QString> words {QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("SUBSTR"), QStringLiteral("LENGTH"),
        QStringLiteral("ABS"), QStringLiteral("ROUND"), QStringLiteral("COALESCE"), QStringLiteral("IFNULL"),
        QStringLiteral("INSTR"), QStringLiteral("CAST"), QStringLiteral("IN"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("BETWEEN"), QStringLiteral("LIKE"),
        QStringLiteral("IS"), QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"),
        QStringLiteral("ELSE"), QStringLiteral("ESCAPE")};
    return words;
}

bool refuse(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return false;
}

} // namespace

bool filterIsValid(const QString& tablePath, const QString& condition, QString* reason)
{
    if (condition.trimmed().isEmpty())
        return true;
    std::vector<Token> tokens;
    try {
        tokens = engine::sql::tokenize(condition);
    } catch (const engine::EngineError& e) {
        return refuse(reason, e.message());
    }
    const Token* previous = nullptr;
    for (const Token& t : tokens) {
        if (t.kind == TokenKind::Space) {
            if (t.isComment)
                return refuse(reason, QStringLiteral("a filter holds no comment"));
            continue;
        }
        if (t.kind == TokenKind::Symbol && t.text.contains(QLatin1Char(';')))
            return refuse(reason, QStringLiteral("a filter is a single condition"));
        if (t.kind == TokenKind::Word && refusedWords().contains(t.text.toUpper()))
            return refuse(reason, QStringLiteral("a filter is a condition on the table's fields: ") + t.text);
        if (t.isSymbol("(") && previous && previous->kind != TokenKind::Symbol
            && !(previous->kind == TokenKind::Word && allowedBeforeParenthesis().contains(previous->text.toUpper())))
            return refuse(reason, QStringLiteral("a filter calls no function of that name: ") + previous->text);
        previous = &t;
    }
    try {
        // compiled against the table's own fields and nothing else: a name
        // that is no field of the table is an error here
        auto file = engine::DbfFile::open(tablePath, engine::OpenMode::SqlShared);
        engine::RecordFilter::compile(condition, *file);
        // and it must read the same once appended to the statement browsing runs
        engine::sql::translate(QStringLiteral("SELECT * FROM \"") + QFileInfo(tablePath).fileName()
            + QStringLiteral("\" WHERE (") + condition + QStringLiteral("\n)"));
    } catch (const engine::EngineError& e) {
        return refuse(reason, e.message());
    }
    return true;
}

} // namespace kyo::filter
