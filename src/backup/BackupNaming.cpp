#include "backup/BackupNaming.h"

#include "share/ShareFiles.h"

#include <QDir>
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
    // the files of a share check at work in the folder
    const bool shareCheck = name.startsWith(share::files::kPrefix, Qt::CaseInsensitive);
    return project.match(name).hasMatch() && !temporary.match(name).hasMatch() && !intent.match(name).hasMatch()
        && !shareCheck;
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
