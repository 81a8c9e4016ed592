#include "store/ProjectHeader.h"

#include "core/IniFile.h"

#include "engine/EngineError.h"
#include "engine/FileLock.h"
#include "store/ProjectFiles.h"

#include <QFile>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kyo::store {

namespace {

const QDate kDayZero(1899, 12, 30);

QString key(const char* name) { return QString::fromLatin1(name); }

int readInt(const app::IniFile& ini, const char* name, int fallback)
{
    const auto text = ini.value(key(kHeaderSection), key(name));
    if (!text)
        return fallback;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(std::trunc(v)) : fallback;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A value as the file must hold it to read back exactly: reading trims a
// value and strips one pair of enclosing quotes, so a value with blanks at
// an end or in quotes of its own is written in quotes.
QString exact(const QString& text)
{
    const bool altered = text != text.trimmed()
        || (text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\''))
            && text.back() == text.front());
    return altered ? quoted(text) : text;
}

// Every key of the header in the header's order, as written.
std::vector<std::pair<QString, QString>> entries(const ProjectHeader& h)
{
    std::vector<std::pair<QString, QString>> e;
    e.emplace_back(QStringLiteral("h_Clos"), h.closed ? QStringLiteral("1") : QStringLiteral("0"));
    e.emplace_back(QStringLiteral("h_Proj"), exact(h.title));
    for (int i = 0; i < 5; ++i)
        e.emplace_back(QStringLiteral("h_Cod%1").arg(i), quoted(h.series[static_cast<size_t>(i)]));
    for (int i = 0; i < 5; ++i)
        e.emplace_back(QStringLiteral("h_Pas%1").arg(i + 1), exact(h.users[static_cast<size_t>(i)]));
    e.emplace_back(QStringLiteral("h_Conf"), exact(h.preferences));
    e.emplace_back(QStringLiteral("h_Cur"), exact(h.currency));
    e.emplace_back(QStringLiteral("h_Date"), QString::number(h.workingDate));
    e.emplace_back(QStringLiteral("h_DBud"), QString::number(h.budgetRateDate));
    e.emplace_back(QStringLiteral("h_Fosc"), exact(h.projectCode));
    e.emplace_back(QStringLiteral("h_Peri"), QString::number(h.monthsPerPeriod));
    e.emplace_back(QStringLiteral("h_Niew"), QString::number(h.setupState));
    return e;
}

// The header file locked against the other copies' header writes. The file
// is replaced by a rename on every write, so the lock is taken on the file
// the name shows and taken again when a writer replaced it meanwhile.
class HeaderFileLock {
public:
    explicit HeaderFileLock(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        for (int attempt = 0; attempt < 1000; ++attempt) {
            fd_ = ::open(native.constData(), O_RDWR | O_CLOEXEC);
            if (fd_ < 0)
                return; // a new or read-only header: nothing to share
            try {
                engine::FileLock::lockWait(fd_, engine::FileLock::kHeaderLockOffset, engine::FileLock::Kind::Exclusive);
            } catch (const engine::EngineError&) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            struct stat held {};
            struct stat named {};
            if (fstat(fd_, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino)
                return;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HeaderFileLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // drops the lock, after the new file took the name
    }
    HeaderFileLock(const HeaderFileLock&) = delete;
    HeaderFileLock& operator=(const HeaderFileLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

int dayNumber(const QDate& date)
{
    return date.isValid() ? static_cast<int>(kDayZero.daysTo(date)) : 0;
}

QDate dateOfDayNumber(int day)
{
    return kDayZero.addDays(day);
}

ProjectHeader ProjectHeader::defaults(const QDate& today)
{
    ProjectHeader h;
    h.budgetRateDate = dayNumber(today) + 1000;
    return h;
}

ProjectHeader readHeader(const QString& folder, const QDate& today, const engine::CodePage* codePage)
{
    ProjectHeader h = ProjectHeader::defaults(today);
    app::IniFile ini;
    if (!ini.load(projectFile(folder, ProjectFile::Header), codePage))
        return h;
    const QString section = key(kHeaderSection);
    auto text = [&](const QString& name) { return ini.value(section, name, QString()); };
    h.title = text(QStringLiteral("h_Proj"));
    h.closed = readInt(ini, "h_Clos", 0) != 0;
    for (int i = 0; i < 5; ++i) {
        h.series[static_cast<size_t>(i)] = text(QStringLiteral("h_Cod%1").arg(i));
        h.users[static_cast<size_t>(i)] = text(QStringLiteral("h_Pas%1").arg(i + 1));
    }
    if (auto conf = ini.value(section, QStringLiteral("h_Conf")))
        h.preferences = QString(*conf + QStringLiteral("------")).left(6);
    h.currency = text(QStringLiteral("h_Cur"));
    h.workingDate = readInt(ini, "h_Date", 0);
    h.budgetRateDate = readInt(ini, "h_DBud", h.budgetRateDate);
    h.projectCode = text(QStringLiteral("h_Fosc"));
    h.monthsPerPeriod = readInt(ini, "h_Peri", 0);
    h.setupState = readInt(ini, "h_Niew", 0);
    return h;
}

bool writeHeader(const QString& folder, const ProjectHeader& h, const engine::CodePage* codePage,
                 QString* errorMessage, const ProjectHeader* asRead)
{
    const QString path = projectFile(folder, ProjectFile::Header);
    const HeaderFileLock lock(path);
    app::IniFile ini;
    if (!ini.load(path, codePage)) {
        if (errorMessage)
            *errorMessage = path + QStringLiteral(": cannot be read");
        return false;
    }
    const QString section = key(kHeaderSection);
    const auto mine = entries(h);
    const auto base = asRead ? entries(*asRead) : decltype(mine){};
    for (size_t i = 0; i < mine.size(); ++i) {
        // what this copy did not change stays as the file has it now: another
        // copy may have changed it since this one read the header
        if (asRead && mine[i].second == base[i].second && ini.hasKey(section, mine[i].first))
            continue;
        ini.setValue(section, mine[i].first, mine[i].second);
    }
    return ini.save(path, codePage, errorMessage);
}

} // namespace kyo::store
