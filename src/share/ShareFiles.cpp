#include "share/ShareFiles.h"

#include "engine/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace kyo::share::files {

namespace {

const char* const kStepNames[] = {"shared-open", "exclusive-open", "append-lock", "read-lock", "record-lock",
                                  "writes", "rename", "dead-copy-alive", "dead-copy-gone", "done"};

// /proc/self/mountinfo escapes space, tab, newline and backslash as octal
QString unescapeMount(const QByteArray& field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QFile::decodeName(out);
}

} // namespace

QString stepName(Step step)
{
    return QString::fromLatin1(kStepNames[static_cast<int>(step)]);
}

bool stepFromName(const QString& name, Step* step)
{
    for (int i = 0; i <= static_cast<int>(Step::Done); ++i) {
        if (name == QLatin1String(kStepNames[i])) {
            *step = static_cast<Step>(i);
            return true;
        }
    }
    return false;
}

QStringList nameProbes()
{
    // no two alike but for letter case: a share that ignores case (as SMB
    // does, and as KYO's own lookups do) keeps them apart
    return {QStringLiteral("KYOACC.DBF"),
            QStringLiteral("kyocur.dbf"),
            QStringLiteral("KyoPre.Dbf"),
            QStringLiteral("KyoVou.dbf.kyo12345-6.tmp"),
            QStringLiteral("KyoVou.dbf-journal"),
            QStringLiteral("KyoOp-period-close-host-12345-1.ini"),
            QStringLiteral("Bücher Müller & Söhne 00.zip"),
            QStringLiteral("A long project name as users give them, with spaces, and-dashes_and.dots, "
                           "for the backups of a year 2027-01-03.zip")};
}

void writeKeyValues(const QString& path, const KeyValues& values)
{
    QByteArray text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key().toUtf8() + '=' + QUrl::toPercentEncoding(it.value()) + '\n';
    engine::AtomicFile::writeBytes(path, text);
}

bool readKeyValues(const QString& path, KeyValues* values)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    values->clear();
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const int eq = static_cast<int>(line.indexOf('='));
        if (eq > 0)
            values->insert(QString::fromUtf8(line.left(eq)), QUrl::fromPercentEncoding(line.mid(eq + 1)));
    }
    return true;
}

QByteArray renameContent(int version)
{
    // large enough that a torn copy is likely to show as one
    QByteArray body = "KYOSHARE " + QByteArray::number(version) + ' ';
    body += QByteArray(64 * 1024, static_cast<char>('a' + version % 26));
    return body + '\n' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
}

bool renameContentWhole(const QByteArray& bytes)
{
    if (!bytes.startsWith("KYOSHARE ") || !bytes.endsWith('\n'))
        return false;
    const int cut = static_cast<int>(bytes.lastIndexOf('\n', bytes.size() - 2));
    if (cut < 0)
        return false;
    const QByteArray body = bytes.left(cut);
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() == bytes.mid(cut + 1).chopped(1);
}

QByteArray dataContent(const QString& session, int size)
{
    QRandomGenerator random(static_cast<quint32>(qHash(session)));
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(random.generate() & 0xff);
    return bytes;
}

QString hashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

MountInfo mountOf(const QString& folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    MountInfo best;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (path.isEmpty() || !table.open(QIODevice::ReadOnly))
        return best;
    // "36 35 98:0 /root /mnt rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = static_cast<int>(fields.indexOf("-"));
        if (fields.size() < 6 || dash < 6 || dash + 3 >= fields.size() + 1)
            continue;
        const QString point = unescapeMount(fields[4]);
        const bool inside = path == point || point == QLatin1String("/")
            || path.startsWith(point + QLatin1Char('/'));
        if (!inside || point.size() < best.mountPoint.size())
            continue;
        best.mountPoint = point;
        best.type = QString::fromUtf8(fields.value(dash + 1));
        // the mount's own options, then the file system's (where nolock and
        // local_lock of NFS, nobrl and cache= of cifs stand)
        best.options = QString::fromUtf8(fields[5]) + QLatin1Char(',') + QString::fromUtf8(fields.value(dash + 3));
    }
    return best;
}

void removeCheckFiles(const QString& folder, const QString& prefix)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(QStringList{prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        dir.remove(name);
}

} // namespace kyo::share::files
