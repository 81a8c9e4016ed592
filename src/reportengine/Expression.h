#pragma once

#include "engine/Value.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kyo::reportengine {

// What an expression reads while it is evaluated.
struct ExpressionContext {
    // A field of the current record by name; nullopt when there is none.
    std::function<std::optional<engine::Value>(const QString& name)> field;
    int pageNumber = 0;
    int pageCount = 0;
};

// The expressions of report layouts, parsed once and evaluated per print:
//   literals     12  3.5  'text' (a doubled quote inside is one quote)  True  False
//   names        a field of the current record, bare or in brackets ([AccCod]);
//                PageNumber, PageCount
//   arithmetic   + - * /  and unary minus; + joins texts (a number joined to a
//                text prints in its shortest form)
//   comparisons  = <> < <= > >=  with  and  or  not
//   functions    if(condition, then, else)  FormatNumeric(mask, value)
//                Trim(text)  Upper(text)  Str(number)
// Names and functions ignore letter case. Division by zero gives 0.
class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    static Expression parse(const QString& text);

    bool isValid() const { return error_.isEmpty(); }
    // Why the text does not parse (empty when it does).
    const QString& error() const { return error_; }
    // True when the value depends on the page (PageNumber or PageCount).
    bool usesPage() const { return usesPage_; }

    // The value; an invalid expression and a name that is no field give null.
    engine::Value evaluate(const ExpressionContext& context) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    QString error_;
    bool usesPage_ = false;
};

// A value as a report prints it without a mask: texts as they are, numbers in
// their shortest form, dates in the given format, logicals as True/False.
QString valueText(const engine::Value& value, const QString& dateFormat = QStringLiteral("dd.MM.yyyy"));

} // namespace kyo::reportengine
