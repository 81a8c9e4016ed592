#include "EngineError.h"

namespace kyo::engine {

namespace {
QString describe(const QString& message, const QString& file, const QString& statement)
{
    QString text = message;
    if (!file.isEmpty())
        text = file + QStringLiteral(": ") + text;
    if (!statement.isEmpty())
        text += QStringLiteral(" [") + statement + QStringLiteral("]");
    return text;
}
} // namespace

EngineError::EngineError(const QString& message, const QString& file, const QString& statement, Kind kind)
    : std::runtime_error(describe(message, file, statement).toStdString()),
      message_(message), file_(file), statement_(statement), kind_(kind)
{
}

} // namespace kyo::engine
