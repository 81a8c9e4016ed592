#include "Dialect.h"

#include "DialectShape.h"
#include "Tokenizer.h"

#include "engine/EngineError.h"
#include "engine/FolderPath.h"

#include <algorithm>
#include <functional>

namespace kyo::engine::sql
{

std::optional<FieldDef> fieldForColumnType(
    const QString& name, const QString& type, int size, int scale, bool hasSize, bool hasScale);

namespace
{

bool isSqlWhiteSpace(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')
            && c != QLatin1Char('\f'))
            return false;
    return true;
}

// Words after which a FROM list has ended.
bool endsFromList(const Token& t)
{
    static const char* const words[] = { "WHERE", "GROUP", "ORDER", "HAVING", "LIMIT", "ON", "USING", "UNION",
        "INTERSECT", "EXCEPT", "WINDOW", "SET", "VALUES", "SELECT" };
    for (const char* w : words)
        if (t.isWord(w))
            return true;
    return false;
}

// Walks the tokens of one statement, puts virtual-table names where the
// dialect has file names, and turns double-quoted literals into SQLite's.
class Translator
{
public:
    Translator(const QString& statement, bool condition)
        : statement_(statement)
        , condition_(condition)
        , tokens_(tokenize(statement))
    {
        for (size_t i = 0; i < tokens_.size(); ++i)
            if (tokens_[i].kind != TokenKind::Space)
                sig_.push_back(i);
        // a trailing ';' (or several) ends the statement; any other is a second statement
        while (!sig_.empty() && tok(static_cast<int>(sig_.size()) - 1).isSymbol(";"))
            sig_.pop_back();
        for (int k = 0; k < count(); ++k)
            if (tok(k).isSymbol(";"))
                fail(condition_ ? QStringLiteral("a filter is a single condition")
                                : QStringLiteral("only one statement can run at a time"));
    }

    TranslatedStatement run()
    {
        if (count() == 0)
            fail(condition_ ? QStringLiteral("the filter is empty") : QStringLiteral("the statement is empty"));
        if (!condition_)
            detectKind();
        if (result_.kind == StatementKind::CreateTable && !condition_) {
            parseCreateTable();
            return result_;
        }
        // The first pass learns every table, so that a quoted qualifier
        // written before its FROM still finds its table.
        translateTokens();
        translateTokens();
        if (!condition_) {
            StatementText text { statement_, tokens_, sig_, depth_, outPos_, out_, occurrences_ };
            result_.simpleSelect = findSimpleSelect(text, result_.kind);
            result_.recordCopy = findRecordCopy(text, result_.kind);
            result_.recordUpdate = findRecordUpdate(text, result_.kind);
            sortColumnsBinary();
        }
        result_.sql = out_.trimmed();
        return result_;
    }

private:
    int count() const { return static_cast<int>(sig_.size()); }
    const Token& tok(int k) const { return tokens_[sig_[static_cast<size_t>(k)]]; }
    [[noreturn]] void fail(const QString& why) const { throw EngineError(why, {}, statement_); }

    void detectKind()
    {
        const Token& first = tok(0);
        const bool second = count() > 1;
        if (first.isWord("SELECT"))
            result_.kind = StatementKind::Select;
        else if (first.isWord("INSERT") && second && tok(1).isWord("INTO"))
            result_.kind = StatementKind::Insert;
        else if (first.isWord("UPDATE"))
            result_.kind = StatementKind::Update;
        else if (first.isWord("DELETE") && second && tok(1).isWord("FROM"))
            result_.kind = StatementKind::Delete;
        else if (first.isWord("CREATE") && second && tok(1).isWord("TABLE"))
            result_.kind = StatementKind::CreateTable;
        else
            fail(QStringLiteral("only SELECT, INSERT INTO, UPDATE, DELETE FROM and CREATE TABLE statements can run"));
    }

    // The file name a table reference starting at k spells, and how many
    // significant tokens it takes (0 when k starts none).
    int tableName(int k, QString& name) const
    {
        const Token& t = tok(k);
        if (t.kind == TokenKind::Word) {
            name = t.text;
            if (k + 2 < count() && tok(k + 1).isSymbol(".")
                && (tok(k + 2).kind == TokenKind::Word || tok(k + 2).kind == TokenKind::Number)) {
                name += QLatin1Char('.') + tok(k + 2).text;
                return 3;
            }
            return 1;
        }
        if (t.kind == TokenKind::QuotedName || t.kind == TokenKind::Bracketed || t.kind == TokenKind::String) {
            name = t.text;
            return 1;
        }
        return 0;
    }

    int addTable(const QString& written)
    {
        const QString name = written.trimmed();
        if (name.isEmpty())
            fail(QStringLiteral("a table name is empty"));
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
            || name == QLatin1String("."))
            fail(QStringLiteral("the table name \"%1\" reaches outside the folder").arg(name));
        for (QChar c : name)
            if (c.unicode() < 0x20)
                fail(QStringLiteral("the table name \"%1\" holds a control character").arg(name));
        const QString fileName = FolderPath::withDbfExtension(name);
        for (size_t i = 0; i < result_.tables.size(); ++i)
            if (result_.tables[i].fileName.compare(fileName, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        const int dot = static_cast<int>(fileName.lastIndexOf(QLatin1Char('.')));
        QString base = dot > 0 ? fileName.left(dot) : fileName;
        if (base.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            base.prepend(QLatin1String("t_"));
        QString identifier = base;
        for (int n = 2; identifierTaken(identifier); ++n)
            identifier = base + QLatin1Char('_') + QString::number(n);
        result_.tables.push_back({ fileName, identifier });
        return static_cast<int>(result_.tables.size()) - 1;
    }

    bool identifierTaken(const QString& identifier) const
    {
        for (const TableRef& t : result_.tables)
            if (t.identifier.compare(identifier, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // A quoted qualifier ("KyoVou.dbf".VOUNUM) names a table by its file.
    QString qualifier(const QString& name) const
    {
        const QString fileName = FolderPath::withDbfExtension(name.trimmed());
        for (const TableRef& t : result_.tables)
            if (t.fileName.compare(fileName, Qt::CaseInsensitive) == 0
                || t.identifier.compare(name, Qt::CaseInsensitive) == 0)
                return t.identifier;
        return name;
    }

    void emitSpaceBefore(int k)
    {
        const size_t from = k == 0 ? 0 : sig_[static_cast<size_t>(k - 1)] + 1;
        const size_t to = k < count() ? sig_[static_cast<size_t>(k)] : tokens_.size();
        bool any = false;
        for (size_t i = from; i < to; ++i) {
            const Token& t = tokens_[i];
            if (t.kind != TokenKind::Space) // the dropped trailing ';'
                continue;
            const QString text = statement_.mid(t.begin, t.end - t.begin);
            if (t.isComment || !isSqlWhiteSpace(text)) {
                if (!any)
                    out_ += QLatin1Char(' ');
            } else {
                out_ += text;
            }
            any = true;
        }
    }

    struct Level {
        bool fromList = false; // a ',' here starts another table
        bool expectTable = false; // the next token names a table
        bool insertColumns = false; // the column list of INSERT INTO t (...)
        bool fromItem = false; // a sub-select in a FROM list: a quoted name after it is its alias
    };

    void translateTokens()
    {
        out_.clear();
        outPos_.assign(static_cast<size_t>(count()) + 1, 0);
        outEnd_.assign(static_cast<size_t>(count()) + 1, 0);
        depth_.assign(static_cast<size_t>(count()) + 1, 0);
        occurrences_.clear();
        result_.parameters.clear();
        std::vector<Level> levels(1);
        bool afterTable = false;
        bool targetNext = false; // the next table is the one the statement writes
        bool columnsNext = false; // a '(' now opens INSERT's column list
        for (int k = 0; k < count(); ++k) {
            if (k > 0)
                outEnd_[static_cast<size_t>(k - 1)] = out_.size();
            emitSpaceBefore(k);
            outPos_[static_cast<size_t>(k)] = out_.size();
            depth_[static_cast<size_t>(k)] = static_cast<int>(levels.size()) - 1;
            const Token& t = tok(k);
            Level& level = levels.back();
            const bool wasAfterTable = afterTable;
            const bool openColumns = columnsNext;
            afterTable = false;
            columnsNext = false;

            // A closing parenthesis where a table name was due is left to the
            // parenthesis rules below, so it can never close more than it opened.
            if (level.expectTable && !t.isSymbol("(") && !t.isSymbol(")")) {
                level.expectTable = false;
                QString name;
                const int used = tableName(k, name);
                if (used == 0) {
                    emitPlain(t); // SQLite names what is wrong
                    continue;
                }
                const int index = addTable(name);
                occurrences_.push_back({ k, k + used, index });
                out_ += quoteName(result_.tables[static_cast<size_t>(index)].identifier);
                for (int j = 0; j < used; ++j)
                    outEnd_[static_cast<size_t>(k + j)] = out_.size();
                for (int j = 1; j < used; ++j) {
                    outPos_[static_cast<size_t>(k + j)] = out_.size();
                    depth_[static_cast<size_t>(k + j)] = depth_[static_cast<size_t>(k)];
                }
                k += used - 1;
                afterTable = true;
                if (targetNext) {
                    result_.target = index;
                    targetNext = false;
                    columnsNext = result_.kind == StatementKind::Insert;
                }
                continue;
            }
            if (t.isSymbol("(")) {
                Level inner;
                inner.insertColumns = openColumns;
                if (level.expectTable) {
                    level.expectTable = false;
                    inner.fromItem = true;
                }
                levels.push_back(inner);
                out_ += QLatin1Char('(');
                continue;
            }
            if (t.isSymbol(")")) {
                level.expectTable = false;
                if (condition_ && levels.size() == 1)
                    fail(QStringLiteral("the parentheses of the filter do not match"));
                if (levels.size() > 1) {
                    afterTable = levels.back().fromItem;
                    levels.pop_back();
                }
                out_ += QLatin1Char(')');
                continue;
            }
            switch (t.kind) {
            case TokenKind::Word:
                if (t.isWord("FROM")) {
                    level.expectTable = true;
                    if (result_.kind == StatementKind::Delete && k == 1)
                        targetNext = true;
                    else
                        level.fromList = true;
                } else if (t.isWord("JOIN")) {
                    level.expectTable = true;
                    level.fromList = true;
                } else if (t.isWord("INTO") && k == 1 && result_.kind == StatementKind::Insert) {
                    level.expectTable = true;
                    targetNext = true;
                } else if (t.isWord("UPDATE") && k == 0) {
                    level.expectTable = true;
                    targetNext = true;
                } else if (endsFromList(t)) {
                    level.fromList = false;
                }
                out_ += t.text;
                break;
            case TokenKind::Symbol:
                if (t.isSymbol(",") && level.fromList)
                    level.expectTable = true;
                out_ += t.text;
                break;
            case TokenKind::QuotedName: {
                const bool qualifies = k + 1 < count() && tok(k + 1).isSymbol(".");
                const bool named
                    = qualifies || wasAfterTable || level.insertColumns || (k > 0 && tok(k - 1).isWord("AS"));
                if (qualifies)
                    out_ += quoteName(qualifier(t.text));
                else if (named)
                    out_ += quoteName(t.text);
                else
                    out_ += quoteLiteral(t.text);
                break;
            }
            case TokenKind::Bracketed: {
                const bool qualifies = k + 1 < count() && tok(k + 1).isSymbol(".");
                out_ += quoteName(qualifies ? qualifier(t.text) : t.text);
                break;
            }
            case TokenKind::Parameter: {
                if (t.text.size() < 2 || t.text[0] == QLatin1Char('?'))
                    fail(QStringLiteral("parameters must be named (:name)"));
                const QString name = t.text.mid(1);
                if (!result_.parameters.contains(name, Qt::CaseInsensitive))
                    result_.parameters << name;
                out_ += QLatin1Char(':') + name;
                break;
            }
            default:
                emitPlain(t);
            }
        }
        if (count() > 0)
            outEnd_[static_cast<size_t>(count() - 1)] = out_.size();
        emitSpaceBefore(count());
        outPos_[static_cast<size_t>(count())] = out_.size();
        if (condition_ && levels.size() != 1)
            fail(QStringLiteral("the parentheses of the filter do not match"));
    }

    void emitPlain(const Token& t)
    {
        switch (t.kind) {
        case TokenKind::QuotedName:
            out_ += quoteLiteral(t.text);
            break;
        case TokenKind::Bracketed:
            out_ += quoteName(t.text);
            break;
        default:
            out_ += statement_.mid(t.begin, t.end - t.begin);
        }
    }

    void parseCreateTable();

    bool isSortColumnName(int k) const
    {
        const Token& t = tok(k);
        if (k + 1 < count() && tok(k + 1).isSymbol("("))
            return false;
        if (t.kind == TokenKind::Bracketed)
            return true;
        static const char* const notColumns[] = { "NULL", "TRUE", "FALSE", "CURRENT_DATE", "CURRENT_TIME",
            "CURRENT_TIMESTAMP", "CASE", "CAST", "NOT", "EXISTS", "SELECT" };
        if (t.kind != TokenKind::Word)
            return false;
        for (const char* w : notColumns)
            if (t.isWord(w))
                return false;
        return true;
    }

    // ORDER BY on a plain column sorts with BINARY: the columns' values never
    // end in blanks and their dates are ISO text, so it orders them exactly
    // as RTRIM and the date collation do, and SQLite's sorter takes its fast
    // path for it. GROUP BY keeps the columns' own collations, with which
    // SQLite lets the table scan put each group's rows together itself.
    void sortColumnsBinary()
    {
        std::vector<qsizetype> inserts;
        for (int k = 0; k + 1 < count(); ++k) {
            if (!tok(k).isWord("ORDER") || !tok(k + 1).isWord("BY"))
                continue;
            const int depth = depth_[static_cast<size_t>(k)];
            int item = k + 2;
            for (int j = item;; ++j) {
                const bool atDepth = j < count() && depth_[static_cast<size_t>(j)] == depth;
                const bool last = j >= count() || depth_[static_cast<size_t>(j)] < depth
                    || (atDepth
                        && (tok(j).isSymbol(")") || tok(j).isWord("HAVING") || tok(j).isWord("LIMIT")
                            || tok(j).isWord("UNION") || tok(j).isWord("EXCEPT") || tok(j).isWord("INTERSECT")
                            || tok(j).isWord("WINDOW") || tok(j).isWord("ORDER")));
                if (!last && !(atDepth && tok(j).isSymbol(",")))
                    continue;
                // [qualifier .] name [ASC | DESC]
                int end = j;
                if (end - item >= 2 && (tok(end - 1).isWord("ASC") || tok(end - 1).isWord("DESC")))
                    --end;
                const bool plain = (end - item == 1 && isSortColumnName(item))
                    || (end - item == 3 && tok(item + 1).isSymbol(".") && isSortColumnName(item + 2));
                if (plain)
                    inserts.push_back(outEnd_[static_cast<size_t>(end - 1)]);
                item = j + 1;
                if (last)
                    break;
            }
        }
        std::sort(inserts.begin(), inserts.end(), std::greater<>());
        for (qsizetype at : inserts)
            out_.insert(at, QStringLiteral(" COLLATE BINARY"));
    }

    const QString& statement_;
    const bool condition_;
    std::vector<Token> tokens_;
    std::vector<size_t> sig_;
    std::vector<int> depth_;
    std::vector<qsizetype> outPos_;
    std::vector<qsizetype> outEnd_; // where each significant token's translation ends
    std::vector<TableOccurrence> occurrences_;
    QString out_;
    TranslatedStatement result_;
};

int number(const Token& t, bool& ok)
{
    ok = t.kind == TokenKind::Number;
    return ok ? t.text.toInt(&ok) : 0;
}

void Translator::parseCreateTable()
{
    // CREATE TABLE name ( column type [(size [, scale])] [, ...] )
    int k = 2;
    QString name;
    const int used = k < count() ? tableName(k, name) : 0;
    if (used == 0)
        fail(QStringLiteral("CREATE TABLE needs a table name"));
    result_.target = addTable(name);
    k += used;
    if (k >= count() || !tok(k).isSymbol("("))
        fail(QStringLiteral("CREATE TABLE needs a list of columns in parentheses"));
    ++k;
    for (;;) {
        if (k >= count())
            fail(QStringLiteral("the column list of CREATE TABLE is not closed"));
        const Token& column = tok(k);
        if (column.kind != TokenKind::Word && column.kind != TokenKind::QuotedName
            && column.kind != TokenKind::Bracketed)
            fail(QStringLiteral("CREATE TABLE: a column name is expected at \"%1\"")
                     .arg(statement_.mid(column.begin, column.end - column.begin)));
        ++k;
        if (k >= count() || tok(k).kind != TokenKind::Word)
            fail(QStringLiteral("CREATE TABLE: column %1 needs a type").arg(column.text));
        const QString type = tok(k).text;
        ++k;
        int size = 0, scale = 0;
        bool hasSize = false, hasScale = false;
        if (k < count() && tok(k).isSymbol("(")) {
            bool ok = false;
            size = k + 1 < count() ? number(tok(k + 1), ok) : 0;
            if (!ok)
                fail(QStringLiteral("CREATE TABLE: the size of column %1 is not a number").arg(column.text));
            hasSize = true;
            k += 2;
            if (k < count() && tok(k).isSymbol(",")) {
                scale = k + 1 < count() ? number(tok(k + 1), ok) : 0;
                if (!ok)
                    fail(QStringLiteral("CREATE TABLE: the scale of column %1 is not a number").arg(column.text));
                hasScale = true;
                k += 2;
            }
            if (k >= count() || !tok(k).isSymbol(")"))
                fail(QStringLiteral("CREATE TABLE: the size of column %1 is not closed").arg(column.text));
            ++k;
        }
        const QString columnName = column.text.trimmed();
        static const auto validName = [](const QString& n) {
            if (n.isEmpty() || n.size() > 10 || n[0].isDigit())
                return false;
            for (QChar c : n)
                if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
                    return false;
            return true;
        };
        if (!validName(columnName))
            fail(QStringLiteral("CREATE TABLE: \"%1\" is not a dBase field name (letters, digits and _, at most 10)")
                     .arg(columnName));
        for (const FieldDef& f : result_.createFields)
            if (f.name.compare(columnName, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("CREATE TABLE: column %1 is named twice").arg(columnName));
        // stored in upper case, as every dBase program writes field names
        const auto field = fieldForColumnType(columnName.toUpper(), type, size, scale, hasSize, hasScale);
        if (!field) {
            QString spelled = type;
            if (hasSize)
                spelled += QLatin1Char('(') + QString::number(size)
                    + (hasScale ? QLatin1Char(',') + QString::number(scale) : QString()) + QLatin1Char(')');
            fail(QStringLiteral("CREATE TABLE: column %1 has a type a dBase table cannot hold: %2")
                     .arg(columnName, spelled));
        }
        result_.createFields.push_back(*field);
        if (k >= count())
            fail(QStringLiteral("the column list of CREATE TABLE is not closed"));
        if (tok(k).isSymbol(",")) {
            ++k;
            continue;
        }
        if (!tok(k).isSymbol(")"))
            fail(QStringLiteral("CREATE TABLE: unexpected \"%1\" after column %2")
                     .arg(statement_.mid(tok(k).begin, tok(k).end - tok(k).begin), columnName));
        ++k;
        break;
    }
    if (k != count())
        fail(QStringLiteral("CREATE TABLE: unexpected text after the column list"));
}

} // namespace

std::optional<FieldDef> fieldForColumnType(
    const QString& name, const QString& type, int size, int scale, bool hasSize, bool hasScale)
{
    const QString t = type.toUpper();
    if (t == QLatin1String("CHAR") || t == QLatin1String("CHARACTER") || t == QLatin1String("VARCHAR")) {
        const int length = hasSize ? size : 1;
        if (hasScale || length < 1 || length > 254)
            return std::nullopt;
        return FieldDef::character(name, length);
    }
    if (t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC")) {
        const int precision = hasSize ? size : 15;
        const int decimals = hasScale ? scale : 0;
        if (precision < 1 || decimals < 0 || decimals > precision || decimals > 15)
            return std::nullopt;
        const int width = precision + (decimals > 0 ? 2 : 1);
        if (width > 254)
            return std::nullopt;
        return FieldDef::numeric(name, width, decimals);
    }
    if (hasSize || hasScale)
        return std::nullopt;
    if (t == QLatin1String("SMALLINT"))
        return FieldDef::numeric(name, 6, 0);
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT"))
        return FieldDef::numeric(name, 11, 0);
    if (t == QLatin1String("DATE"))
        return FieldDef::date(name);
    if (t == QLatin1String("BOOLEAN") || t == QLatin1String("LOGICAL"))
        return FieldDef::logical(name);
    return std::nullopt;
}

TranslatedStatement translate(const QString& statement)
{
    return Translator(statement, false).run();
}

QString translateCondition(const QString& condition)
{
    return Translator(condition, true).run().sql;
}

} // namespace kyo::engine::sql
