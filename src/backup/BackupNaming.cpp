#include "backup/BackupNaming.h"

#include "share/ShareFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kyo::backup {

QString nextBackupName(const QString& lastBackupFile)
{
    if (lastBackupFile.size() <= 5)
        return lastBackupFile;
    bool ok = false;
    const int n = lastBackupFile.mid(lastBackupFile.size() - 6, 2).toInt(&ok);
    const int next = ((ok && n >= 0 ? n : 0) + 1) % 100;
    return lastBackupFile.left(lastBackupFile.size() - 6) + QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'));
}

namespace
{

bool twoDigits(const QString& name)
{
    return name.size() >= 2 && name.at(name.size() - 1).isDigit() && name.at(name.size() - 2).isDigit();
}

// The name with its two last digits advanced, or with 01 after it.
QString advanced(const QString& name)
{
    if (!twoDigits(name))
        return name + QStringLiteral("01");
    const int next = (name.right(2).toInt() + 1) % 100;
    return name.left(name.size() - 2) + QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'));
}

} // namespace

QString nextFreeBackupName(const QString& folder, const QString& lastBackupFile)
{
    const QString extension = QStringLiteral(".zip");
    QString last = lastBackupFile;
    if (last.endsWith(extension, Qt::CaseInsensitive))
        last.chop(extension.size());
    QString name = last.size() <= 2 && !twoDigits(last) ? advanced(last) : nextBackupName(lastBackupFile);
    if (name.endsWith(extension, Qt::CaseInsensitive))
        name.chop(extension.size());
    if (name.isEmpty())
        name = QStringLiteral("01");
    const QDir dir(folder);
    for (int tries = 0; tries < 100; ++tries) {
        if (name.compare(last, Qt::CaseInsensitive) != 0 && !QFileInfo::exists(dir.filePath(name + extension)))
            return dir.filePath(name + extension);
        name = advanced(name);
    }
    return {};
}

QString firstBackupFile(const QString& projectName)
{
    return projectName + QStringLiteral("00.zip");
}

QString backupComment(const QDateTime& when, const QString& projectName, const QString& projectFolder)
{
    return QStringLiteral("KYO 3.0 ") + when.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QStringLiteral("\r\n=")
        + projectName + QStringLiteral("\r\n#") + projectFolder;
}

BackupComment parseBackupComment(const QString& comment)
{
    BackupComment parsed;
    const QString folderMark = QStringLiteral("\r\n#");
    const int hash = static_cast<int>(comment.indexOf(folderMark));
    parsed.heading = hash < 0 ? comment : comment.left(hash);
    if (hash >= 0)
        parsed.folder = comment.mid(hash + folderMark.size());
    const int equals = static_cast<int>(parsed.heading.indexOf(QLatin1Char('=')));
    if (equals >= 0)
        parsed.projectName = parsed.heading.mid(equals + 1).trimmed();
    return parsed;
}

bool isOwnProjectFile(const QString& name)
{
    static const QRegularExpression project(QStringLiteral("^kyo.*\\..*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression temporary(QStringLiteral("\\.kyo\\d+-\\d+\\.tmp$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression intent(QStringLiteral("^kyoop-"), QRegularExpression::CaseInsensitiveOption);
    // a table's journal lives only while its writer changes it, and a
    // backup never takes half of a change along
    static const QRegularExpression journal(QStringLiteral("-journal$"), QRegularExpression::CaseInsensitiveOption);
    // the files of a share check at work in the folder
    const bool shareCheck = name.startsWith(share::files::kPrefix, Qt::CaseInsensitive);
    return project.match(name).hasMatch() && !temporary.match(name).hasMatch() && !intent.match(name).hasMatch()
        && !journal.match(name).hasMatch() && !shareCheck;
}

QStringList ownProjectFiles(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (isOwnProjectFile(name))
            names << name;
    return names;
}

} // namespace kyo::backup

namespace kyo::backup {

bool isIntentFile(const QString& name)
{
    static const QRegularExpression intent(QStringLiteral("^kyoop-[^/]*\\.ini$"), QRegularExpression::CaseInsensitiveOption);
    return intent.match(name).hasMatch();
}

QStringList backupFiles(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (isOwnProjectFile(name) || isIntentFile(name))
            names << name;
    return names;
}

} // namespace kyo::backup
