#pragma once

#include <QString>

namespace kyo::engine {

// The one upper- and lower-casing of the program, in the SQL functions Upper
// and Lower, in report expressions, filters and every field that keeps its
// text in capitals: each UTF-16 unit on its own, so a text keeps its length
// and fits the field it came from ('ß' stays 'ß': "BÄCKEREI GROß"). The
// micro sign's capital is a Greek letter no Western code page holds, so it
// stays as it is.
QString upperText(const QString& text);
QString lowerText(const QString& text);

} // namespace kyo::engine
