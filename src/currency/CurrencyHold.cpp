#include "currency/CurrencyHold.h"
#include "core/EngineMessages.h"

#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "engine/Folder.h"
#include "store/ScratchTables.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace kyo::currency
{

namespace
{

// True when another holder has the file open, the one case that means
// "another user": a missing or damaged file is reported as what it is.
bool heldElsewhere(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free
        = engine::FileLock::tryLock(fd, engine::FileLock::kOpenLockOffset, engine::FileLock::Kind::Exclusive);
    ::close(fd);
    return !free;
}

} // namespace

CurrencyHold::CurrencyHold()
{
    lock_.setFileName(QString::fromLatin1(kTableFile));
    lock_.setExclusive(true);
}

CurrencyHold::~CurrencyHold()
{
    release();
}

QString CurrencyHold::workingName()
{
    return QString::fromLatin1(store::Scratch::kNixA1);
}

QString CurrencyHold::workingPath() const
{
    return store::scratchPath(folder_, workingName());
}

CurrencyHold::Outcome CurrencyHold::take(const QString& projectFolder, QString* error)
{
    release();
    folder_ = engine::Folder(projectFolder).path();
    const QString path = engine::Folder(projectFolder).file(kTableFile);
    if (heldElsewhere(path))
        return Outcome::InUse;
    try {
        lock_.setFolder(folder_);
        lock_.open();
        engine::AtomicFile::copy(lock_.path(), workingPath());
    } catch (const engine::EngineError& e) {
        lock_.close();
        if (error)
            *error = platform::engineReason(e.message()) + QLatin1Char('\n') + e.file();
        // a holder that came in between the check and the open
        return heldElsewhere(path) ? Outcome::InUse : Outcome::Failed;
    }
    return Outcome::Held;
}

void CurrencyHold::commit()
{
    if (!held())
        return;
    engine::AtomicFile::copy(workingPath(), lock_.path());
    release();
}

void CurrencyHold::release()
{
    lock_.close();
}

} // namespace kyo::currency
