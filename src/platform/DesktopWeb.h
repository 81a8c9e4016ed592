#pragma once

#include <QString>
#include <QUrl>

namespace kyo::platform
{

// The maker's web page when the settings name no other (sWeb).
inline constexpr const char* kDefaultWebAddress = "https://kyo.example.org/";

// The page of Help > Internet: the address followed by the language code in
// lower case and ".htm" ("https://kyo.example.org/de.htm"); a bare host
// gets its root folder first. Only http and
// https addresses are opened, so a damaged setting never hands a program or a
// local file to the desktop; an empty or unusable address gives the default.
QUrl webPageUrl(const QString& address, const QString& languageCode);

// Shows the page in the desktop's browser. False when the desktop could not.
bool openWebPage(const QString& address, const QString& languageCode);

} // namespace kyo::platform
