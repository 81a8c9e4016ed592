#include "platform/DesktopWeb.h"

#include <QDesktopServices>

namespace kyo::platform
{

namespace
{

bool usable(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QUrl webPageUrl(const QString& address, const QString& languageCode)
{
    QString base = address.trimmed();
    if (!usable(QUrl(base, QUrl::StrictMode)))
        base = QString::fromLatin1(kDefaultWebAddress);
    // The address is a prefix ("https://host/page_" gives page_en.htm); a
    // bare host gets its root folder.
    if (QUrl(base).path().isEmpty())
        base += QLatin1Char('/');
    QString code = languageCode.trimmed().toLower();
    if (code.isEmpty())
        code = QStringLiteral("en");
    return QUrl(base + QString::fromLatin1(QUrl::toPercentEncoding(code)) + QStringLiteral(".htm"), QUrl::StrictMode);
}

bool openWebPage(const QString& address, const QString& languageCode)
{
    return QDesktopServices::openUrl(webPageUrl(address, languageCode));
}

} // namespace kyo::platform
