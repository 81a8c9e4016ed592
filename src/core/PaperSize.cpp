#include "core/PaperSize.h"

#include "core/Translation.h"

#include <QLocale>

namespace kyo::platform {

namespace {

QPageSize& chosen()
{
    static QPageSize size;
    return size;
}

} // namespace

QPageSize languagePageSize(const QString& languageCode)
{
    const QLocale locale(languageCode.toLower());
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                   : QPageSize(QPageSize::A4);
}

QPageSize defaultPageSize()
{
    if (chosen().isValid())
        return chosen();
    return languagePageSize(translation::currentLanguage());
}

void setPaperSize(const QPageSize& size)
{
    chosen() = size;
}

} // namespace kyo::platform
