#include "Tokenizer.h"

#include "engine/EngineError.h"

namespace kyo::engine::sql
{

namespace
{

bool isNameStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter() || c.unicode() >= 0x80;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == QLatin1Char('$');
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads a literal or name closed by `close`, where a doubled `close` stands
// for one. Returns the position after the closing character, or -1.
qsizetype readQuoted(const QString& s, qsizetype i, QChar close, QString& content)
{
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) {
            content += s[j];
            continue;
        }
        if (j + 1 < s.size() && s[j + 1] == close && close != QLatin1Char(']')) {
            content += close;
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

} // namespace

bool Token::isWord(const char* keyword) const
{
    return kind == TokenKind::Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

bool Token::isSymbol(const char* symbol) const
{
    return kind == TokenKind::Symbol && text == QLatin1String(symbol);
}

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto fail = [&](const QString& why) { throw EngineError(why, {}, s); };
    while (i < n) {
        Token t;
        t.begin = i;
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.unicode() == 0)
            fail(QStringLiteral("the statement contains a NUL character"));
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            t.kind = TokenKind::Space;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            t.kind = TokenKind::Space;
            t.isComment = true;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                fail(QStringLiteral("a comment is not closed"));
            i = close + 2;
            t.kind = TokenKind::Space;
            t.isComment = true;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype after = readQuoted(s, i, close, t.text);
            if (after < 0)
                fail(c == QLatin1Char('\'') || c == QLatin1Char('"') ? QStringLiteral("a string literal is not closed")
                                                                     : QStringLiteral("a quoted name is not closed"));
            i = after;
            t.kind = c == QLatin1Char('\'') ? TokenKind::String
                : c == QLatin1Char('"')     ? TokenKind::QuotedName
                                            : TokenKind::Bracketed;
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
                i += 2;
                while (i < n && (isDigit(s[i]) || QStringLiteral("abcdefABCDEF").contains(s[i])))
                    ++i;
            } else {
                while (i < n && isDigit(s[i]))
                    ++i;
                if (i < n && s[i] == QLatin1Char('.')) {
                    ++i;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
                if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                    qsizetype j = i + 1;
                    if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                        ++j;
                    if (j < n && isDigit(s[j])) {
                        i = j;
                        while (i < n && isDigit(s[i]))
                            ++i;
                    }
                }
            }
            t.kind = TokenKind::Number;
            t.text = s.mid(t.begin, i - t.begin);
        } else if (isNameStart(c)) {
            while (i < n && isNameChar(s[i]))
                ++i;
            t.kind = TokenKind::Word;
            t.text = s.mid(t.begin, i - t.begin);
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n
            && isNameChar(next)) {
            ++i;
            while (i < n && isNameChar(s[i]))
                ++i;
            t.kind = TokenKind::Parameter;
            t.text = s.mid(t.begin, i - t.begin);
        } else if (c == QLatin1Char('?')) {
            ++i;
            while (i < n && isDigit(s[i]))
                ++i;
            t.kind = TokenKind::Parameter;
            t.text = s.mid(t.begin, i - t.begin);
        } else {
            static const char* const pairs[] = { "<>", "<=", ">=", "!=", "==", "||", "<<", ">>", "->" };
            qsizetype length = 1;
            for (const char* p : pairs)
                if (c == QLatin1Char(p[0]) && next == QLatin1Char(p[1]))
                    length = 2;
            if (length == 2 && c == QLatin1Char('-') && i + 2 < n && s[i + 2] == QLatin1Char('>'))
                length = 3;
            i += length;
            t.kind = TokenKind::Symbol;
            t.text = s.mid(t.begin, length);
        }
        t.end = i;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

QString quoteLiteral(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString quoteName(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace kyo::engine::sql
