#include "users/UserEntry.h"

#include "users/PasswordCode.h"

#include <sodium.h>

#include <array>

namespace kyo::users
{

namespace
{

constexpr int kPrefixLength = kUserNameWidth + 1; // the padded name and the level digit
constexpr QChar kStoredMark = QLatin1Char('$');
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return !text.isEmpty();
}

// The hash string of a stored entry, as the NUL-terminated buffer libsodium
// reads; nullopt when it cannot be one.
std::optional<std::array<char, crypto_pwhash_STRBYTES>> hashOf(const QString& entry)
{
    const QStringView hash = QStringView(entry).mid(kPrefixLength + 1);
    if (hash.size() >= static_cast<qsizetype>(crypto_pwhash_STRBYTES)
        || !hash.startsWith(QLatin1String(crypto_pwhash_STRPREFIX)))
        return std::nullopt;
    std::array<char, crypto_pwhash_STRBYTES> out {};
    for (qsizetype i = 0; i < hash.size(); ++i) {
        if (hash[i].unicode() < 0x21 || hash[i].unicode() > 0x7E)
            return std::nullopt;
        out[static_cast<size_t>(i)] = static_cast<char>(hash[i].unicode());
    }
    return out;
}

// What the hash binds: the text PasswordCode codes (level digit, "x", the
// password, the padded name) followed by the project title, as UTF-8.
QByteArray boundText(QChar levelDigit, const QString& password, QStringView padded, const QString& projectTitle)
{
    QString text;
    text.reserve(2 + password.size() + padded.size() + projectTitle.size());
    text += levelDigit;
    text += QLatin1Char('x');
    text += password;
    text += padded;
    text += projectTitle;
    QByteArray bytes = text.toUtf8();
    sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    return bytes;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

bool legacyAdmits(const QString& entry, const QString& password, const QString& projectTitle)
{
    const int salt = QStringView(entry).mid(kPrefixLength, 3).toInt();
    QString text = QString(entry.at(kUserNameWidth)) + QLatin1Char('x') + password + entry.left(kUserNameWidth);
    const QString code = PasswordCode(salt, projectTitle, text);
    sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    const QByteArray expected = entry.mid(kPrefixLength + 3).toLatin1();
    const QByteArray got = code.toLatin1();
    return got.size() == expected.size()
        && sodium_memcmp(got.constData(), expected.constData(), static_cast<size_t>(got.size())) == 0;
}

} // namespace

EntryForm entryForm(const QString& entry)
{
    if (entry.isEmpty())
        return EntryForm::Free;
    if (entry.size() <= kPrefixLength || !isAsciiDigit(entry.at(kUserNameWidth)) || entryName(entry).isEmpty())
        return EntryForm::Damaged;
    if (entry.at(kPrefixLength) == kStoredMark)
        return hashOf(entry) ? EntryForm::Stored : EntryForm::Damaged;
    if (entry.size() == kLegacyEntryLength && allDigits(QStringView(entry).mid(kPrefixLength)))
        return EntryForm::Legacy;
    return EntryForm::Damaged;
}

QString entryName(const QString& entry)
{
    return entry.left(kUserNameWidth).trimmed();
}

int entryLevel(const QString& entry)
{
    if (entry.size() <= kUserNameWidth || !isAsciiDigit(entry.at(kUserNameWidth)))
        return 0;
    return entry.at(kUserNameWidth).unicode() - '0';
}

QString entryListLine(int slot, const QString& entry)
{
    QString head = entry.left(kPrefixLength);
    head += QString(kPrefixLength - head.size(), QLatin1Char(' '));
    return QString::number(slot) + QStringLiteral(". ") + head;
}

QString paddedName(const QString& userName)
{
    QString name = userName.trimmed().left(kUserNameWidth).trimmed();
    name += QString(kUserNameWidth - name.size(), QLatin1Char(' '));
    return name;
}

namespace
{

std::optional<QString> makeStored(
    const QString& padded, QChar digit, const QString& password, const QString& projectTitle)
{
    if (!sodiumReady())
        return std::nullopt;
    QByteArray text = boundText(digit, password, padded, projectTitle);
    std::array<char, crypto_pwhash_STRBYTES> hash {};
    const int made = crypto_pwhash_str(
        hash.data(), text.constData(), static_cast<unsigned long long>(text.size()), kOpsLimit, kMemLimit);
    wipe(text);
    if (made != 0)
        return std::nullopt;
    return padded + digit + kStoredMark + QString::fromLatin1(hash.data());
}

} // namespace

std::optional<QString> storedEntry(
    const QString& userName, int level, const QString& password, const QString& projectTitle)
{
    if (level < 1 || level > kHighestLevel)
        return std::nullopt;
    return makeStored(paddedName(userName), QLatin1Char(static_cast<char>('0' + level)), password, projectTitle);
}

std::optional<QString> upgradedEntry(const QString& entry, const QString& password, const QString& projectTitle)
{
    if (checkPassword(entry, password, projectTitle) == PasswordCheck::Refused)
        return std::nullopt;
    return makeStored(entry.left(kUserNameWidth), entry.at(kUserNameWidth), password, projectTitle);
}

void spendCheckTime()
{
    if (!sodiumReady())
        return;
    static const char kNothing[] = "no user holds this name";
    std::array<char, crypto_pwhash_STRBYTES> hash {};
    if (crypto_pwhash_str(hash.data(), kNothing, sizeof kNothing - 1, kOpsLimit, kMemLimit) != 0)
        return; // out of memory: no login could be checked either
}

PasswordCheck checkPassword(const QString& entry, const QString& password, const QString& projectTitle)
{
    switch (entryForm(entry)) {
    case EntryForm::Legacy:
        return legacyAdmits(entry, password, projectTitle) ? PasswordCheck::AdmittedUpgrade : PasswordCheck::Refused;
    case EntryForm::Stored: {
        const auto hash = hashOf(entry);
        if (!hash || !sodiumReady())
            return PasswordCheck::Refused;
        QByteArray text
            = boundText(entry.at(kUserNameWidth), password, QStringView(entry).left(kUserNameWidth), projectTitle);
        const bool admitted
            = crypto_pwhash_str_verify(hash->data(), text.constData(), static_cast<unsigned long long>(text.size()))
            == 0;
        wipe(text);
        if (!admitted)
            return PasswordCheck::Refused;
        return crypto_pwhash_str_needs_rehash(hash->data(), kOpsLimit, kMemLimit) == 0 ? PasswordCheck::Admitted
                                                                                       : PasswordCheck::AdmittedUpgrade;
    }
    case EntryForm::Free:
    case EntryForm::Damaged:
        break;
    }
    return PasswordCheck::Refused;
}

} // namespace kyo::users
