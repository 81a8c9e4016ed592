#include "accounts/MatchCode.h"

#include "core/Translation.h"

namespace kyo::accounts::MatchCode
{

QString sanitized(const QString& stored)
{
    const QString code = stored.left(3);
    if (code.size() != 3)
        return QString::fromLatin1(kFallback);
    for (QChar c : code)
        if (!QStringLiteral("SITE-").contains(c))
            return QString::fromLatin1(kFallback);
    return code;
}

Choice choiceOf(const QString& code)
{
    if (code == QLatin1String(kFull))
        return FullAccounts;
    if (code == QLatin1String(kOpen))
        return OpenSystem;
    return PartialSystem;
}

int listIndexOf(QChar c)
{
    const qsizetype index = QString::fromLatin1(kListCharacters).indexOf(c);
    return index < 0 ? 0 : static_cast<int>(index);
}

QString fromListIndexes(const std::array<int, 3>& entries)
{
    const QString characters = QString::fromLatin1(kListCharacters);
    QString code;
    for (int entry : entries)
        code += characters.at(entry >= 0 && entry < characters.size() ? entry : 0);
    return code;
}

QStringList choiceTexts()
{
    return { kyo::tr("Full Accounts"), kyo::tr("Partial system"), kyo::tr("Open system") };
}

QStringList listTexts()
{
    return { kyo::tr("Anything"), kyo::tr("Income"), kyo::tr("Transfer"), kyo::tr("Expense"),
        kyo::tr("Non Applicable") };
}

} // namespace kyo::accounts::MatchCode
