#include "engine/TextCase.h"

namespace kyo::engine {

namespace {

template<bool Upper>
QString foldCase(const QString& text)
{
    QString s = text;
    for (QChar& c : s) {
        if (c.isSurrogate() || c.unicode() == 0xB5)
            continue;
        c = Upper ? c.toUpper() : c.toLower();
    }
    return s;
}

} // namespace

QString upperText(const QString& text)
{
    return foldCase<true>(text);
}

QString lowerText(const QString& text)
{
    return foldCase<false>(text);
}

} // namespace kyo::engine
