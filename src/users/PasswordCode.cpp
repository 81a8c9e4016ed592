#include "users/PasswordCode.h"

#include "engine/CodePage.h"

#include <cstdint>

namespace kyo::users
{

namespace
{
constexpr std::int64_t kModulus = 0x7FFFFF; // 8388607
constexpr std::int64_t kOffset = 10000000;
constexpr int kNameWidth = 15;

// The code 0 to 255 of each character: its Windows-1252 byte; a character
// the code page lacks counts as "?", as the title and names are stored in
// that code page and could not hold it either.
QByteArray codes(const QString& text)
{
    const engine::CodePage& page = engine::CodePage::windows1252();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        QByteArray one;
        if (page.encode(QStringView(&c, 1), one) >= 0 || one.size() != 1)
            one = QByteArrayLiteral("?");
        out.append(one);
    }
    return out;
}
} // namespace

QString PasswordCode(int salt, const QString& projectTitle, const QString& text)
{
    std::int64_t a = ((salt % 1000) + 1000) % 1000;
    const QByteArray title = codes(projectTitle);
    for (qsizetype i = 0; i < title.size(); ++i)
        a += static_cast<std::int64_t>(i + 1) * static_cast<unsigned char>(title[i]);
    for (const char c : codes(text))
        a = (a * 256 + static_cast<unsigned char>(c)) % kModulus;
    return QString::number(a + kOffset);
}

QString passwordText(int level, const QString& password, const QString& userName)
{
    QString padded = userName.left(kNameWidth);
    padded += QString(kNameWidth - padded.size(), QLatin1Char(' '));
    return QString::number(level) + QLatin1Char('x') + password + padded;
}

QString userEntry(const QString& userName, int level, int salt, const QString& projectTitle, const QString& password)
{
    QString padded = userName.left(kNameWidth);
    padded += QString(kNameWidth - padded.size(), QLatin1Char(' '));
    const int s = ((salt % 1000) + 1000) % 1000;
    return padded + QString::number(level) + QStringLiteral("%1").arg(s, 3, 10, QLatin1Char('0'))
        + PasswordCode(s, projectTitle, passwordText(level, password, userName));
}

int nextSalt(const QString& code)
{
    return static_cast<int>(code.toLongLong() % 1000);
}

} // namespace kyo::users
