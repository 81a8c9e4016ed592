#include "store/ScratchFolder.h"

#include "store/PendingOperation.h"

#include "engine/FolderPath.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <fcntl.h>
#include <unistd.h>

namespace kyo::store {

namespace {

constexpr const char* kLockName = ".lock";

bool lockFile(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

ScratchFolder::~ScratchFolder()
{
    release();
}

bool ScratchFolder::claim(const QString& projectFolder, QString* errorMessage)
{
    release();
    projectFolder_ = engine::FolderPath::withSlash(projectFolder);
    QString host = QSysInfo::machineHostName();
    host.remove(QLatin1Char('/'));
    const QString name = QString::fromLatin1(kScratchPrefix) + host + QLatin1Char('-') + QString::number(getpid());
    QDir dir(projectFolder_);
    if (!dir.exists(name) && !dir.mkdir(name)) {
        if (errorMessage)
            *errorMessage = projectFolder_ + name + QStringLiteral(": cannot create the scratch folder");
        return false;
    }
    path_ = projectFolder_ + name + QLatin1Char('/');
    const QByteArray lockPath = QFile::encodeName(path_ + QString::fromLatin1(kLockName));
    lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lockFd_ < 0 || !lockFile(lockFd_)) {
        if (lockFd_ >= 0)
            ::close(lockFd_);
        lockFd_ = -1;
        if (errorMessage)
            *errorMessage = path_ + QStringLiteral(": cannot lock the scratch folder");
        return false;
    }
    engine::FolderPath::setScratchFolder(projectFolder_, path_);
    return true;
}

void ScratchFolder::release()
{
    if (lockFd_ < 0)
        return;
    engine::FolderPath::clearScratchFolder(projectFolder_);
    QDir(path_).removeRecursively();
    ::close(lockFd_);
    lockFd_ = -1;
    removeAbandoned(projectFolder_);
    const QDir project(projectFolder_);
    if (project.entryList({QString::fromLatin1(kScratchPrefix) + QLatin1Char('*')},
                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        removeStrayScratchFiles(projectFolder_);
    path_.clear();
}

int ScratchFolder::removeStrayScratchFiles(const QString& projectFolder)
{
    // Scratch tables of an older program, or of a copy that worked without
    // its own scratch folder, in the project folder itself. An unfinished
    // operation may still need some of them to finish or undo itself.
    const QStringList needed = filesNeededByPendingOperations(projectFolder);
    int removed = 0;
    const QDir dir(projectFolder);
    for (const QString& name : dir.entryList({QStringLiteral("Nix*")}, QDir::Files | QDir::Hidden)) {
        if (needed.contains(name, Qt::CaseInsensitive))
            continue;
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

int ScratchFolder::removeAbandoned(const QString& projectFolder)
{
    int removed = 0;
    // an operation left unfinished may still need what its copy kept there
    if (!pendingOperationFiles(projectFolder).isEmpty())
        return removed;
    const QDir dir(projectFolder);
    const QStringList entries = dir.entryList({QString::fromLatin1(kScratchPrefix) + QLatin1Char('*')},
                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString folder = dir.filePath(entry) + QLatin1Char('/');
        const QByteArray lockPath = QFile::encodeName(folder + QString::fromLatin1(kLockName));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        // no lock file at all: a copy crashed between making the folder and locking it
        const bool free = fd < 0 || lockFile(fd);
        if (free && QDir(folder).removeRecursively())
            ++removed;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

} // namespace kyo::store
