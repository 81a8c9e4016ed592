#include "store/LegacyHeader.h"

#include "core/IniFile.h"
#include "engine/CodePage.h"
#include "engine/FieldCodec.h"
#include "store/ProjectHeader.h"

#include <QFile>
#include <cmath>
#include <cstring>

namespace kyo::store {

namespace {

constexpr double kBlankDate = 1e80;
constexpr int kJulianDayZero = 2415019;  // 30 December 1899

double readDouble(const char* p)
{
    double v;
    std::memcpy(&v, p, sizeof v);  // stored little-endian, as this machine holds it
    return v;
}

QString truncated(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 9e15)
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(v)));
}

} // namespace

bool convertLegacyHeader(const QString& memFile, QString* errorMessage)
{
    QFile file(memFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorMessage)
            *errorMessage = memFile;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorMessage)
            *errorMessage = memFile + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const engine::CodePage& page = engine::CodePage::windows1252();
    app::IniFile ini;
    const QString section = QString::fromLatin1(kHeaderSection);
    qsizetype pos = 0;
    while (pos + 32 <= bytes.size() && bytes[pos] != '\x1A') {
        const char* block = bytes.constData() + pos;
        int nameLength = 0;
        while (nameLength < 11 && block[nameLength] != 0)
            ++nameLength;
        const QString name = QString::fromLatin1(block, nameLength).trimmed();
        const char type = static_cast<char>(static_cast<unsigned char>(block[11]) & 0x7F);
        int length = static_cast<unsigned char>(block[16]);
        if (type == 'N' || type == 'D')
            length = 8;
        else if (type == 'L')
            length = 1;
        else if (type == 'C')
            length += static_cast<unsigned char>(block[17]) * 256;
        pos += 32;
        if (pos + length > bytes.size())
            break;  // a cut file: keep what was whole
        const char* value = bytes.constData() + pos;
        pos += length;
        if (name.isEmpty() || !app::IniFile::isValidKey(name))
            continue;
        switch (type) {
        case 'C': {
            int n = 0;
            while (n < length && value[n] != 0)
                ++n;
            ini.setValue(section, name, QLatin1Char('"') + page.decode(value, n) + QLatin1Char('"'));
            break;
        }
        case 'D': {
            const double julian = readDouble(value);
            const double day = julian > kBlankDate || !std::isfinite(julian) ? 0.0 : julian - kJulianDayZero;
            ini.setValue(section, name, truncated(day));
            break;
        }
        case 'L':
            ini.setValue(section, name, value[0] == 1 || engine::FieldCodec::parseLogical(value[0]) == 1 ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case 'N':
            ini.setValue(section, name, truncated(readDouble(value)));
            break;
        default:
            break;  // other kinds of variable have no place in the header
        }
    }
    QString target = memFile;
    target.chop(3);
    target += QStringLiteral("ini");
    // the same name with its last three characters replaced by "ini": KYOMEM.ini
    return ini.save(target, &page, errorMessage);
}

} // namespace kyo::store
