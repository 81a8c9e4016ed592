#include "reportengine/Expression.h"
#include "core/DateFormats.h"
#include "engine/TextCase.h"

#include "core/NumberFormat.h"
#include "reportengine/DisplayMask.h"

#include <stdexcept>
#include <vector>

namespace kyo::reportengine {

using engine::Value;

struct Expression::Node {
    enum class Kind { Literal, Name, Page, PageCount, Unary, Binary, Call } kind = Kind::Literal;
    Value literal;
    QString name; // Name: the field; Unary/Binary: the operator; Call: the function (lower case)
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using Node = Expression::Node;
using NodePtr = std::shared_ptr<const Node>;

struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Parser {
public:
    explicit Parser(const QString& text) : s_(text) {}

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        skipBlanks();
        if (pos_ < s_.size())
            fail("unexpected text");
        return n;
    }
    bool usesPage = false;

private:
    [[noreturn]] void fail(const char* why)
    {
        throw ParseError(std::string(why) + " at character " + std::to_string(pos_ + 1));
    }
    void skipBlanks()
    {
        while (pos_ < s_.size() && s_.at(pos_).isSpace())
            ++pos_;
    }
    bool peekWord(const char* word)
    {
        skipBlanks();
        const QLatin1String w(word);
        if (!QStringView(s_).mid(pos_).startsWith(w, Qt::CaseInsensitive))
            return false;
        const qsizetype end = pos_ + w.size();
        return end >= s_.size() || !(s_.at(end).isLetterOrNumber() || s_.at(end) == QLatin1Char('_'));
    }
    bool takeWord(const char* word)
    {
        if (!peekWord(word))
            return false;
        pos_ += qsizetype(strlen(word));
        return true;
    }
    bool take(const char* op)
    {
        skipBlanks();
        const QLatin1String o(op);
        if (!QStringView(s_).mid(pos_).startsWith(o))
            return false;
        pos_ += o.size();
        return true;
    }
    static NodePtr make(Node::Kind kind, QString name, std::vector<NodePtr> args)
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->name = std::move(name);
        n->args = std::move(args);
        return n;
    }
    NodePtr binary(const char* op, NodePtr a, NodePtr b)
    {
        // a chain of operators is a tree as deep as it is long: evaluating
        // and freeing it recurse that deep
        if (++operators_ > kMostOperators)
            fail("the expression is too long");
        return make(Node::Kind::Binary, QString::fromLatin1(op), { std::move(a), std::move(b) });
    }
    // Nesting (brackets, signs, not, arguments) recurses in the parser: a
    // depth no layout needs is refused before it exhausts the stack.
    struct Deeper {
        Parser& parser;
        explicit Deeper(Parser& p) : parser(p)
        {
            if (++parser.depth_ > kMostNesting)
                parser.fail("the expression nests too deeply");
        }
        ~Deeper() { --parser.depth_; }
    };
    static constexpr int kMostNesting = 100;
    static constexpr int kMostOperators = 1000;
    int depth_ = 0;
    int operators_ = 0;

    NodePtr parseOr()
    {
        NodePtr n = parseAnd();
        while (takeWord("or"))
            n = binary("or", n, parseAnd());
        return n;
    }
    NodePtr parseAnd()
    {
        NodePtr n = parseNot();
        while (takeWord("and"))
            n = binary("and", n, parseNot());
        return n;
    }
    NodePtr parseNot()
    {
        const Deeper deeper(*this);
        if (takeWord("not"))
            return make(Node::Kind::Unary, QStringLiteral("not"), { parseNot() });
        return parseComparison();
    }
    NodePtr parseComparison()
    {
        NodePtr n = parseSum();
        static const char* const ops[] = { "<=", ">=", "<>", "=", "<", ">" };
        for (;;) {
            const char* found = nullptr;
            for (const char* op : ops)
                if (take(op)) {
                    found = op;
                    break;
                }
            if (!found)
                return n;
            n = binary(found, n, parseSum());
        }
    }
    NodePtr parseSum()
    {
        NodePtr n = parseProduct();
        for (;;) {
            if (take("+"))
                n = binary("+", n, parseProduct());
            else if (take("-"))
                n = binary("-", n, parseProduct());
            else
                return n;
        }
    }
    NodePtr parseProduct()
    {
        NodePtr n = parseUnary();
        for (;;) {
            if (take("*"))
                n = binary("*", n, parseUnary());
            else if (take("/"))
                n = binary("/", n, parseUnary());
            else
                return n;
        }
    }
    NodePtr parseUnary()
    {
        const Deeper deeper(*this);
        if (take("-"))
            return make(Node::Kind::Unary, QStringLiteral("-"), { parseUnary() });
        if (take("+"))
            return parseUnary();
        return parsePrimary();
    }
    NodePtr parsePrimary()
    {
        skipBlanks();
        if (pos_ >= s_.size())
            fail("missing operand");
        const QChar c = s_.at(pos_);
        if (c == QLatin1Char('(')) {
            ++pos_;
            NodePtr n = parseOr();
            if (!take(")"))
                fail("missing )");
            return n;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return parseString(c);
        if (c.isDigit() || c == QLatin1Char('.'))
            return parseNumber();
        if (c.isLetter() || c == QLatin1Char('_'))
            return parseName();
        if (c == QLatin1Char('['))
            return parseBracketedName();
        fail("unexpected character");
    }
    NodePtr parseString(QChar quote)
    {
        ++pos_;
        QString text;
        for (;;) {
            if (pos_ >= s_.size())
                fail("unterminated text");
            const QChar c = s_.at(pos_++);
            if (c == quote) {
                if (pos_ < s_.size() && s_.at(pos_) == quote) {
                    text += quote;
                    ++pos_;
                    continue;
                }
                break;
            }
            text += c;
        }
        auto n = std::make_shared<Node>();
        n->literal = Value(text);
        return n;
    }
    NodePtr parseNumber()
    {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_.at(pos_).isDigit() || s_.at(pos_) == QLatin1Char('.')))
            ++pos_;
        bool ok = false;
        const double v = s_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok)
            fail("bad number");
        auto n = std::make_shared<Node>();
        n->literal = Value(v);
        return n;
    }
    // [Name]: a field, never a function or a keyword
    NodePtr parseBracketedName()
    {
        const qsizetype start = ++pos_;
        while (pos_ < s_.size() && s_.at(pos_) != QLatin1Char(']'))
            ++pos_;
        if (pos_ >= s_.size())
            fail("missing ]");
        const QString word = s_.mid(start, pos_ - start).trimmed();
        ++pos_;
        if (word.isEmpty())
            fail("empty field name");
        return make(Node::Kind::Name, word, {});
    }
    NodePtr parseName()
    {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_.at(pos_).isLetterOrNumber() || s_.at(pos_) == QLatin1Char('_')))
            ++pos_;
        const QString word = s_.mid(start, pos_ - start);
        const QString lower = word.toLower();
        if (take("(")) {
            std::vector<NodePtr> args;
            if (!take(")")) {
                do
                    args.push_back(parseOr());
                while (take(","));
                if (!take(")"))
                    fail("missing ) after arguments");
            }
            const std::size_t wanted = lower == QLatin1String("if") ? 3
                : lower == QLatin1String("formatnumeric")           ? 2
                : (lower == QLatin1String("trim") || lower == QLatin1String("upper") || lower == QLatin1String("str"))
                ? 1
                : 0;
            if (wanted == 0)
                fail("unknown function");
            if (args.size() != wanted)
                fail("wrong number of arguments");
            return make(Node::Kind::Call, lower, std::move(args));
        }
        if (lower == QLatin1String("pagenumber")) {
            usesPage = true;
            return make(Node::Kind::Page, {}, {});
        }
        if (lower == QLatin1String("pagecount")) {
            usesPage = true;
            return make(Node::Kind::PageCount, {}, {});
        }
        if (lower == QLatin1String("true") || lower == QLatin1String("false")) {
            auto n = std::make_shared<Node>();
            n->literal = Value(lower == QLatin1String("true"));
            return n;
        }
        return make(Node::Kind::Name, word, {});
    }

    const QString& s_;
    qsizetype pos_ = 0;
};

bool truth(const Value& v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toDouble() != 0;
    if (v.isText())
        return !v.toString().trimmed().isEmpty();
    return v.isDate();
}

int compare(const Value& a, const Value& b)
{
    if (a.isNumber() && b.isNumber()) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.isDate() && b.isDate())
        return a.toDate() < b.toDate() ? -1 : a.toDate() > b.toDate() ? 1 : 0;
    if (a.isBool() && b.isBool())
        return int(a.toBool()) - int(b.toBool());
    // texts compare without their trailing blanks, as character fields do
    QString x = valueText(a);
    QString y = valueText(b);
    while (x.endsWith(QLatin1Char(' ')))
        x.chop(1);
    while (y.endsWith(QLatin1Char(' ')))
        y.chop(1);
    return x.compare(y);
}

Value eval(const Node& n, const ExpressionContext& ctx)
{
    switch (n.kind) {
    case Node::Kind::Literal:
        return n.literal;
    case Node::Kind::Page:
        return Value(ctx.pageNumber);
    case Node::Kind::PageCount:
        return Value(ctx.pageCount);
    case Node::Kind::Name: {
        if (!ctx.field)
            return {};
        return ctx.field(n.name).value_or(Value());
    }
    case Node::Kind::Unary: {
        const Value v = eval(*n.args[0], ctx);
        if (n.name == QLatin1String("not"))
            return Value(!truth(v));
        return Value(-v.toDouble());
    }
    case Node::Kind::Binary: {
        const QString& op = n.name;
        if (op == QLatin1String("and"))
            return Value(truth(eval(*n.args[0], ctx)) && truth(eval(*n.args[1], ctx)));
        if (op == QLatin1String("or"))
            return Value(truth(eval(*n.args[0], ctx)) || truth(eval(*n.args[1], ctx)));
        const Value a = eval(*n.args[0], ctx);
        const Value b = eval(*n.args[1], ctx);
        if (op == QLatin1String("+")) {
            if (a.isText() || b.isText())
                return Value(valueText(a) + valueText(b));
            return Value(a.toDouble() + b.toDouble());
        }
        if (op == QLatin1String("-"))
            return Value(a.toDouble() - b.toDouble());
        if (op == QLatin1String("*"))
            return Value(a.toDouble() * b.toDouble());
        if (op == QLatin1String("/"))
            return Value(b.toDouble() == 0 ? 0.0 : a.toDouble() / b.toDouble());
        const int c = compare(a, b);
        if (op == QLatin1String("="))
            return Value(c == 0);
        if (op == QLatin1String("<>"))
            return Value(c != 0);
        if (op == QLatin1String("<"))
            return Value(c < 0);
        if (op == QLatin1String("<="))
            return Value(c <= 0);
        if (op == QLatin1String(">"))
            return Value(c > 0);
        return Value(c >= 0);
    }
    case Node::Kind::Call: {
        if (n.name == QLatin1String("if"))
            return truth(eval(*n.args[0], ctx)) ? eval(*n.args[1], ctx) : eval(*n.args[2], ctx);
        const Value a = eval(*n.args[0], ctx);
        if (n.name == QLatin1String("formatnumeric"))
            return Value(applyMask(eval(*n.args[1], ctx).toDouble(), valueText(a)));
        if (n.name == QLatin1String("trim"))
            return Value(valueText(a).trimmed());
        if (n.name == QLatin1String("upper"))
            return Value(engine::upperText(valueText(a)));
        return Value(platform::formatNumber(a.toDouble(), QString()));
    }
    }
    return {};
}

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::parse(const QString& text)
{
    Expression e;
    Parser p(text);
    try {
        e.root_ = p.parseAll();
        e.usesPage_ = p.usesPage;
    } catch (const ParseError& err) {
        e.error_ = QString::fromStdString(err.what());
        e.root_.reset();
    }
    return e;
}

Value Expression::evaluate(const ExpressionContext& context) const
{
    if (!root_)
        return {};
    return eval(*root_, context);
}

QString valueText(const Value& value, const QString& dateFormat)
{
    if (value.isNull())
        return {};
    if (value.isDate())
        return app::formatDate(value.toDate(), dateFormat);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.isInt())
        return QString::number(value.toInt());
    if (value.isFloat())
        return platform::formatNumber(value.toDouble(), QString());
    return value.toString();
}

} // namespace kyo::reportengine
