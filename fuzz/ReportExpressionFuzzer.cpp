// Feeds arbitrary text to the expression language of report layouts: parse,
// then evaluate against a record of every kind of value. Beyond "no crash,
// no sanitizer report, no exception": parsing is deterministic, an invalid
// expression says why and evaluates to null, evaluating twice gives the same
// value, and one that does not use the page gives the same value on every
// page.
#include "ScratchFolder.h"

#include "reportengine/Expression.h"

#include <QDate>
#include <QString>
#include <cstdint>

namespace {

using kyo::fuzz::broken;
using kyo::engine::Value;
using kyo::reportengine::Expression;
using kyo::reportengine::ExpressionContext;

std::optional<Value> field(const QString& name)
{
    const QString key = name.toUpper();
    if (key == QLatin1String("ACCCOD"))
        return Value(QStringLiteral("4711 "));
    if (key == QLatin1String("ACCPER"))
        return Value(-1234.5678);
    if (key == QLatin1String("VOUNUM"))
        return Value(static_cast<std::int64_t>(42));
    if (key == QLatin1String("VOUDAT"))
        return Value(QDate(2005, 2, 28));
    if (key == QLatin1String("VOUOK"))
        return Value(true);
    if (key == QLatin1String("NOTHING"))
        return Value();
    if (key == QLatin1String("HUGE"))
        return Value(1e308);
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Expression expression = Expression::parse(text);
    const Expression again = Expression::parse(text);
    if (expression.isValid() != again.isValid() || expression.error() != again.error())
        broken("parsing the same text twice differs");
    if (!expression.isValid() && expression.error().isEmpty())
        broken("an invalid expression without a reason");
    ExpressionContext context;
    context.field = field;
    context.pageNumber = 3;
    context.pageCount = 7;
    const Value first = expression.evaluate(context);
    const Value second = expression.evaluate(context);
    if (!expression.isValid() && !first.isNull())
        broken("an invalid expression gives a value");
    const QString shown = kyo::reportengine::valueText(first);
    if (shown != kyo::reportengine::valueText(second))
        broken("evaluating twice gives two values");
    if (expression.isValid() && !expression.usesPage()) {
        context.pageNumber = 1;
        context.pageCount = 1;
        if (kyo::reportengine::valueText(expression.evaluate(context)) != shown)
            broken("a value that does not use the page changes with it");
    }
    return 0;
}
