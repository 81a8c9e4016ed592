#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace kyo::test {

// The bytes of a file; an unreadable file fails the test.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Every entry under folder, hidden ones and subfolders too, each with the
// hash of its bytes, sorted: two snapshots are equal exactly when nothing
// in the folder was added, removed or changed.
inline QStringList folderSnapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // the operations lock: an empty file that only carries locks
        if (info.fileName() == QLatin1String(".kyo-operations"))
            continue;
        const QByteArray state = info.isSymLink() ? QByteArray("link")
            : info.isFile() ? QCryptographicHash::hash(readFile(path), QCryptographicHash::Md5).toHex()
                            : QByteArray("folder");
        entries << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') + QString::fromLatin1(state);
    }
    entries.sort();
    return entries;
}

} // namespace kyo::test
