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

QPageSize languagePageSize(const QString& languageCode, const QLocale& system)
{
    // The machine's own locale knows the country (British English prints on
    // A4, American on Letter); the language alone stands for its largest one.
    QLocale locale(languageCode.toLower());
    if (system.language() == locale.language())
        locale = system;
    return locale.measurementSystem() == QLocale::ImperialUSSystem ? QPageSize(QPageSize::Letter)
                                                                   : QPageSize(QPageSize::A4);
}

QPageSize defaultPageSize()
{
    if (chosen().isValid())
        return chosen();
    return languagePageSize(translation::currentLanguage(), QLocale::system());
}

void setPaperSize(const QPageSize& size)
{
    chosen() = size;
}

} // namespace kyo::platform
