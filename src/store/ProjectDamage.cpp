#include "store/ProjectDamage.h"

#include "core/IniFile.h"
#include "core/Translation.h"
#include "engine/DbfHeader.h"
#include "engine/EngineError.h"
#include "engine/FolderPath.h"
#include "engine/RecordScan.h"
#include "store/ProjectFiles.h"
#include "store/TableLayouts.h"

#include <QFile>
#include <QDate>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace kyo::store
{

namespace
{

QString damagedTable(const QString& file, const QString& what)
{
    return kyo::tr(N_("The table ")) + QFileInfo(file).fileName() + kyo::tr(N_(" is damaged: ")) + what
        + QStringLiteral(".\n") + kyo::tr(N_("Restore the project from a backup."));
}

QString fieldText(const engine::FieldDef& field)
{
    QString text = field.name + QLatin1Char(' ') + QLatin1Char(field.type);
    if (field.type == 'N' || field.type == 'F')
        return text + QStringLiteral("(%1,%2)").arg(field.length).arg(field.decimals);
    if (field.type == 'C')
        return text + QStringLiteral("(%1)").arg(field.length);
    return text;
}

// The layout the program knows for the table: every field by name and type
// in its place (widths may differ in tables other programs wrote). An import
// history of the older, shorter layout is upgraded at binding.
QString layoutFault(const QString& fileName, const engine::FieldList& fields)
{
    const TableTemplate* known = findTemplate(fileName);
    if (!known)
        return {};
    const engine::FieldList& expected = *known->fields;
    const bool olderHistory = fileName.compare(projectFileName(ProjectFile::ImportHistory), Qt::CaseInsensitive) == 0
        && fields.size() < expected.size() && !fields.empty();
    if (fields.size() != expected.size() && !olderHistory)
        return kyo::tr(N_("it has %1 fields where the table has %2")).arg(fields.size()).arg(expected.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const engine::FieldDef& have = fields[i];
        const engine::FieldDef& want = expected[i];
        const bool numeric = have.isNumeric() && want.isNumeric();
        if (have.name.compare(want.name, Qt::CaseInsensitive) != 0 || (have.type != want.type && !numeric))
            return kyo::tr(N_("field %1 is %2 where the table has %3"))
                .arg(i + 1)
                .arg(fieldText(have), fieldText(want));
    }
    return {};
}

bool blank(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (bytes[i] != ' ' && bytes[i] != '\0')
            return false;
    return true;
}

bool digits(const char* bytes, int length)
{
    for (int i = 0; i < length; ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    return true;
}

// A number as dBase writes one: blanks, then an optional sign, digits with
// at most one point (an exponent in F fields), blanks.
bool validNumber(const char* bytes, int length, bool floating)
{
    int i = 0;
    while (i < length && bytes[i] == ' ')
        ++i;
    int end = length;
    while (end > i && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
        --end;
    if (i == end)
        return true;
    if (bytes[i] == '-' || bytes[i] == '+')
        ++i;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < end; ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if ((c == 'e' || c == 'E') && floating && seenDigit) {
            ++i;
            if (i < end && (bytes[i] == '-' || bytes[i] == '+'))
                ++i;
            return i < end && digits(bytes + i, end - i);
        } else {
            return false;
        }
    }
    return seenDigit;
}

bool validDate(const char* bytes)
{
    if (blank(bytes, 8) || std::memcmp(bytes, "00000000", 8) == 0)
        return true;
    if (!digits(bytes, 8))
        return false;
    const int year = QByteArray(bytes, 4).toInt();
    const int month = QByteArray(bytes + 4, 2).toInt();
    const int day = QByteArray(bytes + 6, 2).toInt();
    return QDate::isValid(year, month, day);
}

// The first record of the table that is not what its layout says, as a
// message; empty when every record is.
QString recordFault(engine::DbfFile& table)
{
    const engine::FieldList& fields = table.fields();
    engine::RecordScan scan(table, 0, engine::RecordScan::kWholeTable, engine::RecordScan::Order::Forward,
        engine::RecordScan::Records::All);
    for (const engine::RecordView& r : scan) {
        const char* record = r.data();
        const QString number = QString::number(r.recordNumber() + 1);
        if (record[0] != ' ' && !r.isDeleted())
            return kyo::tr(N_("record %1 has the deletion flag %2"))
                .arg(number, QStringLiteral("0x%1").arg(static_cast<unsigned char>(record[0]), 2, 16, QLatin1Char('0')));
        for (const engine::FieldDef& field : fields) {
            const char* bytes = record + field.offset;
            bool valid = true;
            switch (field.type) {
            case 'N':
            case 'F':
                valid = validNumber(bytes, field.length, field.type == 'F');
                break;
            case 'D':
                valid = field.length != 8 || validDate(bytes);
                break;
            case 'L':
                valid = QByteArrayView("TtFfYyNn? ").contains(bytes[0]);
                break;
            case 'M':
                valid = blank(bytes, field.length) || validNumber(bytes, field.length, false);
                break;
            default:
                break;
            }
            if (!valid)
                return kyo::tr(N_("record %1 holds no valid value in its field %2"))
                    .arg(number, field.name);
        }
    }
    return {};
}

// What is wrong with one table of the project; empty when nothing is.
QString tableFault(const QString& path, DamageScan scan)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {}; // a missing table is the folder check's
    const long long size = file.size();
    QByteArray bytes = file.read(32);
    if (bytes.size() >= 32) {
        const int headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        if (headerLength > 32)
            bytes += file.read(headerLength - 32);
    }
    engine::DbfHeader header;
    try {
        header = engine::DbfHeader::parse(bytes, size, path);
    } catch (const engine::EngineError& e) {
        return damagedTable(path, kyo::tr(N_("it is no table KYO can read")) + QStringLiteral(" (") + e.message()
                + QLatin1Char(')'));
    }
    const std::uint32_t present = header.recordsPresent(size);
    if (header.recordCount > present)
        return shortTableMessage({path, header.recordCount, present});
    const long long end = header.headerLength + static_cast<long long>(header.recordCount) * header.recordLength;
    if (size > end + 1 && bytes.size() > 14 && bytes[14] != 0)
        return kyo::tr(N_("The table ")) + QFileInfo(path).fileName()
            + kyo::tr(N_(" holds %1 bytes of an append that was cut off, beyond the %2 records its header counts; opening the table removes them."))
                  .arg(size - end - 1)
                  .arg(header.recordCount);
    if (size > end + 1)
        return damagedTable(path, kyo::tr(N_("its header counts %1 records, the file holds %2 bytes beyond them"))
                                      .arg(header.recordCount)
                                      .arg(size - end - 1));
    if (const QString layout = layoutFault(QFileInfo(path).fileName(), header.fields); !layout.isEmpty())
        return damagedTable(path, layout);
    if (scan == DamageScan::Structure)
        return {};
    try {
        auto table = engine::DbfFile::open(path, engine::OpenMode::Shared);
        if (const QString fault = recordFault(*table); !fault.isEmpty())
            return damagedTable(path, fault);
    } catch (const engine::EngineError& e) {
        if (e.kind() == engine::EngineError::Kind::Locked)
            return {}; // held by another copy: it reads, so its structure was sound
        return damagedTable(path, e.message());
    }
    return {};
}

} // namespace

QStringList projectDamage(const QString& folder, DamageScan scan, const engine::CodePage* codePage)
{
    QStringList found;
    if (const std::optional<QString> header = damagedHeaderMessage(folder, codePage))
        found << *header;
    for (int n = 1; n <= kProjectFileCount; ++n) {
        if (n == ProjectFile::Header)
            continue;
        const QString path = projectFile(folder, n);
        if (const QString fault = tableFault(path, scan); !fault.isEmpty())
            found << fault;
    }
    return found;
}

QString shortTableMessage(const ShortTable& table)
{
    return kyo::tr(N_("The table ")) + QFileInfo(table.file).fileName() + kyo::tr(N_(" is damaged: its header counts "))
        + QString::number(table.counted) + kyo::tr(N_(" records, the file holds "))
        + QString::number(table.present) + QStringLiteral(".\n")
        + kyo::tr(N_("Restore the project from a backup."));
}

std::optional<QString> damagedHeaderMessage(const QString& folder, const engine::CodePage* codePage)
{
    const QString path = engine::FolderPath::resolve(folder, QString::fromLatin1(kHeaderFile));
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    app::IniFile ini;
    const QString section = QString::fromLatin1(kHeaderSection);
    bool readable = ini.load(path, codePage) && ini.hasSection(section);
    // a header without the keys every project has is no header either
    if (readable) {
        int known = 0;
        for (const char* key : {"h_Proj", "h_Clos", "h_Niew", "h_Pas1"})
            known += ini.value(section, QString::fromLatin1(key)).has_value() ? 1 : 0;
        readable = known > 0;
    }
    if (readable)
        return std::nullopt;
    return kyo::tr(N_("The project header is damaged: ")) + path + QLatin1Char('\n')
        + kyo::tr(N_("Restore the project from a backup."));
}

} // namespace kyo::store
