#pragma once

#include <QString>

namespace kyo::reports {

// A text as a string literal of the report statements: in double quotes,
// a double quote inside doubled, so an account code or description can never
// end the literal and change the statement.
inline QString sqlText(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace kyo::reports
