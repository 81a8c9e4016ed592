#include "DbfHeader.h"

#include "EngineError.h"

#include <QDate>
#include <cstring>

namespace kyo::engine {

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
int le16(const unsigned char* p) { return int(p[0]) | int(p[1]) << 8; }

QString versionName(std::uint8_t v)
{
    switch (v) {
    case 0x02: return QStringLiteral("dBase II");
    case 0x04: return QStringLiteral("dBase 7");
    case 0x30: case 0x31: case 0x32: return QStringLiteral("Visual FoxPro");
    case 0xF5: case 0xFB: return QStringLiteral("FoxPro");
    default: return QStringLiteral("unknown");
    }
}

} // namespace

std::uint32_t DbfHeader::recordsPresent(long long fileSize) const
{
    if (recordLength <= 0 || fileSize <= headerLength)
        return 0;
    const long long n = (fileSize - headerLength) / recordLength;
    return n > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

DbfHeader DbfHeader::parse(const QByteArray& bytes, long long fileSize, const QString& file)
{
    auto fail = [&](const QString& why) { throw EngineError(why, file, {}, EngineError::Kind::Unreadable); };
    if (fileSize < 32 || bytes.size() < 32)
        fail(QStringLiteral("not a dBase table: the file is shorter than a dBase header"));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    DbfHeader h;
    h.version = b[0];
    if (h.version != 0x03 && h.version != 0x83 && h.version != 0x8B)
        fail(QStringLiteral("unsupported table version 0x%1 (%2); KYO reads dBase III and IV tables")
                 .arg(h.version, 2, 16, QLatin1Char('0'))
                 .arg(versionName(h.version)));
    h.recordCount = le32(b + 4);
    h.headerLength = le16(b + 8);
    h.recordLength = le16(b + 10);
    h.languageDriver = b[29];
    if (h.headerLength < 33)
        fail(QStringLiteral("damaged header: header length %1 is below the minimum").arg(h.headerLength));
    if (h.headerLength > fileSize)
        fail(QStringLiteral("damaged header: header length %1 lies beyond the end of the file").arg(h.headerLength));
    if (bytes.size() < h.headerLength)
        fail(QStringLiteral("damaged header: the header could not be read whole"));
    if (h.recordLength < 1)
        fail(QStringLiteral("damaged header: record length %1").arg(h.recordLength));

    const bool memoAllowed = h.version != 0x03;
    int pos = 32;
    int offset = 1;
    while (pos < h.headerLength && b[pos] != 0x0D && b[pos] != 0x0A) {
        if (pos + 32 > h.headerLength)
            fail(QStringLiteral("damaged header: a field descriptor runs past the header"));
        const unsigned char* d = b + pos;
        int nameLen = 0;
        while (nameLen < 11 && d[nameLen] != 0)
            ++nameLen;
        FieldDef f;
        f.name = QString::fromLatin1(reinterpret_cast<const char*>(d), nameLen).trimmed();
        f.type = static_cast<char>(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        const int number = static_cast<int>(h.fields.size()) + 1;
        if (f.name.isEmpty())
            fail(QStringLiteral("damaged header: field %1 has no name").arg(number));
        switch (f.type) {
        case 'C':
            // Clipper and FoxPro keep long character fields' high length byte here.
            f.length += f.decimals * 256;
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            if (f.length < 1 || f.decimals >= f.length)
                fail(QStringLiteral("damaged header: field %1 is N(%2,%3)").arg(f.name).arg(f.length).arg(f.decimals));
            break;
        case 'D':
            if (f.length != 8)
                fail(QStringLiteral("damaged header: date field %1 is %2 bytes long").arg(f.name).arg(f.length));
            break;
        case 'L':
            if (f.length != 1)
                fail(QStringLiteral("damaged header: logical field %1 is %2 bytes long").arg(f.name).arg(f.length));
            break;
        case 'M':
            if (!memoAllowed)
                fail(QStringLiteral("memo field %1 in a table without memo file").arg(f.name));
            break;
        default:
            fail(QStringLiteral("unsupported field type '%1' (field %2)")
                     .arg(f.type >= 32 && f.type < 127 ? QString(QChar(f.type)) : QStringLiteral("0x%1").arg(d[11], 2, 16, QLatin1Char('0')),
                          f.name));
        }
        if (f.length < 1)
            fail(QStringLiteral("damaged header: field %1 has length 0").arg(f.name));
        f.offset = offset;
        offset += f.length;
        if (offset > h.recordLength)
            fail(QStringLiteral("damaged header: field %1 lies beyond the record length %2").arg(f.name).arg(h.recordLength));
        h.fields.push_back(f);
        pos += 32;
    }
    if (offset != h.recordLength)
        fail(QStringLiteral("damaged header: record length %1 is not 1 + the sum of the field lengths (%2)")
                 .arg(h.recordLength)
                 .arg(offset));
    return h;
}

QByteArray DbfHeader::build(const FieldList& fields, std::uint8_t languageDriver, FieldList* laidOut)
{
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    int recordLength = 1;
    FieldList out;
    for (FieldDef f : fields) {
        f.offset = recordLength;
        recordLength += f.length;
        out.push_back(f);
    }
    if (headerLength > 0xFFFF || recordLength > 0xFFFF)
        throw EngineError(QStringLiteral(N_("too many or too wide fields for a dBase table")));
    QByteArray h(headerLength, '\0');
    auto* b = reinterpret_cast<unsigned char*>(h.data());
    const QDate today = QDate::currentDate();
    b[0] = 0x03;
    b[1] = static_cast<unsigned char>(today.year() - 1900);
    b[2] = static_cast<unsigned char>(today.month());
    b[3] = static_cast<unsigned char>(today.day());
    b[8] = static_cast<unsigned char>(headerLength & 0xFF);
    b[9] = static_cast<unsigned char>(headerLength >> 8);
    b[10] = static_cast<unsigned char>(recordLength & 0xFF);
    b[11] = static_cast<unsigned char>(recordLength >> 8);
    b[29] = languageDriver;
    int pos = 32;
    for (const FieldDef& f : out) {
        const QByteArray name = f.name.toLatin1().left(10);
        std::memcpy(b + pos, name.constData(), static_cast<size_t>(name.size()));
        b[pos + 11] = static_cast<unsigned char>(f.type);
        if (f.type == 'C' && f.length > 255) {
            b[pos + 16] = static_cast<unsigned char>(f.length & 0xFF);
            b[pos + 17] = static_cast<unsigned char>(f.length >> 8);
        } else {
            b[pos + 16] = static_cast<unsigned char>(f.length);
            b[pos + 17] = static_cast<unsigned char>(f.decimals);
        }
        pos += 32;
    }
    b[pos] = 0x0D;
    if (laidOut)
        *laidOut = out;
    return h;
}

bool sameLayout(const FieldList& a, const FieldList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].length != b[i].length || a[i].decimals != b[i].decimals)
            return false;
    return true;
}

} // namespace kyo::engine
