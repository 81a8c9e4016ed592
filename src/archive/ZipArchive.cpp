#include "archive/ZipArchive.h"

#include "core/OutputFile.h"
#include "core/Translation.h"
#include "archive/EntryName.h"
#include "engine/AtomicFile.h"
#include "engine/EngineError.h"
#include "engine/Folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <optional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace kyo::archive {

ArchiveError::ArchiveError(const QString& message, const QString& file)
    : std::runtime_error(message.toStdString()), message_(message), file_(file)
{
}

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }
QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// One file read into the archive. The descriptor is opened (and the read
// lock taken) at the first request for the file's size and held until its
// last byte is read, so the size written and the bytes read come from one
// state of the file.
struct FileSource {
    QString path;
    const ReadLock* lock = nullptr;
    int fd = -1;
    zip_uint64_t size = 0;
    zip_uint64_t offset = 0;
    time_t mtime = 0;
    bool measured = false;
    zip_error_t error;

    FileSource() { zip_error_init(&error); }
    ~FileSource()
    {
        release();
        zip_error_fini(&error);
    }

    bool acquire()
    {
        if (fd >= 0)
            return true;
        fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            zip_error_set(&error, ZIP_ER_OPEN, errno);
            return false;
        }
        if (lock && lock->acquire) {
            // nothing may be thrown through libzip
            try {
                lock->acquire(fd);
            } catch (...) {
                zip_error_set(&error, ZIP_ER_READ, EIO);
                ::close(fd);
                fd = -1;
                return false;
            }
        }
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            zip_error_set(&error, ZIP_ER_READ, errno);
            release();
            return false;
        }
        size = static_cast<zip_uint64_t>(st.st_size);
        mtime = st.st_mtime;
        measured = true;
        return true;
    }
    void release()
    {
        if (fd < 0)
            return;
        if (lock && lock->release) {
            try {
                lock->release(fd);
            } catch (...) {
                // closing the descriptor below drops the lock all the same
            }
        }
        ::close(fd);
        fd = -1;
    }
};

zip_int64_t fileSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<FileSource*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
        // libzip asks again once the data is read; the answer stays the one
        // the bytes were read under
        if (!source->measured && !source->acquire())
            return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = source->size;
        st->mtime = source->mtime;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        if (source->fd < 0 && !source->acquire())
            return -1;
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t left = source->size - source->offset;
        const size_t want = static_cast<size_t>(std::min<zip_uint64_t>(length, left));
        if (want == 0) {
            // every byte is read: libzip keeps its sources open until the
            // archive is written, but the file need not stay locked that long
            source->release();
            return 0;
        }
        ssize_t n;
        do
            n = pread(source->fd, data, want, static_cast<off_t>(source->offset));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, errno);
            return -1;
        }
        if (n == 0) {
            // the file is shorter than it was a moment ago: not a state it had
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->offset += static_cast<zip_uint64_t>(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        source->release();
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        delete source;
        return 0;
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The level zip and most archivers use by default: much faster than the
// best, and within a few per cent of its size on tables.
constexpr zip_uint32_t kDeflateLevel = 6;

struct Written {
    QString name;
    QString path;
};

struct ProgressState {
    const Progress* progress = nullptr;
    double from = 0;
    double span = 1;
    bool cancelled = false;

    void report(double done)
    {
        if (!cancelled && progress && *progress && !(*progress)(from + span * done))
            cancelled = true;
    }
};

void progressCallback(zip_t*, double done, void* state) { static_cast<ProgressState*>(state)->report(done); }
int cancelCallback(zip_t*, void* state) { return static_cast<ProgressState*>(state)->cancelled ? 1 : 0; }

// Reads every entry of the written archive back, so that a write error the
// file system did not report, or a file that changed while it was read,
// never ends as "done".
void verifyArchive(const QString& path, const std::vector<Written>& files, const QString& comment,
                   ProgressState& progress)
{
    int code = 0;
    zip_t* za = zip_open(native(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        throw ArchiveError(kyo::tr("The archive just written cannot be read: ") + zipErrorText(code), path);
    const std::unique_ptr<zip_t, int (*)(zip_t*)> guard(za, zip_close);
    if (zip_get_num_entries(za, 0) != static_cast<zip_int64_t>(files.size()))
        throw ArchiveError(kyo::tr("The archive just written does not hold every file"), path);
    int length = 0;
    const char* stored = zip_get_archive_comment(za, &length, ZIP_FL_ENC_RAW);
    if (QByteArray(stored, length) != comment.toUtf8())
        throw ArchiveError(kyo::tr("The archive just written lost its comment"), path);
    std::vector<char> buffer(1 << 16);
    zip_uint64_t total = 0;
    for (zip_uint64_t i = 0; i < files.size(); ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, i, 0, &st) != 0)
            throw ArchiveError(kyo::tr("The archive just written cannot be read: ") + QString::fromUtf8(zip_strerror(za)), path);
        total += st.size;
    }
    zip_uint64_t done = 0;
    for (zip_uint64_t i = 0; i < files.size(); ++i) {
        zip_file_t* file = zip_fopen_index(za, i, 0);
        if (!file)
            throw ArchiveError(kyo::tr("The archive just written cannot be read: ") + QString::fromUtf8(zip_strerror(za)), path);
        zip_int64_t n;
        while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
            done += static_cast<zip_uint64_t>(n);
            progress.report(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
            if (progress.cancelled) {
                zip_fclose(file);
                throw ArchiveCancelled();
            }
        }
        const QString why = n < 0 ? QString::fromUtf8(zip_error_strerror(zip_file_get_error(file))) : QString();
        zip_fclose(file);
        if (n < 0)
            throw ArchiveError(kyo::tr("The archive just written is damaged: ") + why + QStringLiteral(" (")
                                   + files[i].name + QLatin1Char(')'),
                               path);
    }
}

void syncFile(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw ArchiveError(kyo::tr("The archive cannot be written: ") + errnoText(error), path);
    }
    ::close(fd);
}

// What killed writers of archives left in the folder of target: the file
// written beside an archive (NAME.zip.kyoPID-N.tmp) and the library's own
// temporary beside that (with six more characters), of a process of this
// system that no longer runs. A writer at work keeps its process alive, so
// its files stay.
void removeDeadTemporaries(const QString& target)
{
    static const QRegularExpression leftover(QStringLiteral("^.+\\.zip\\.kyo(\\d+)-\\d+\\.tmp(\\.[^.]{6})?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QDir folder = QFileInfo(target).dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = leftover.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const long long pid = match.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid == getpid() || pid > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        ::unlink(native(folder.filePath(name)).constData());
    }
}

void writeArchive(const QString& target, const std::vector<Written>& files, const QString& comment,
                  const Progress& progress, const ReadLock& lock, unsigned fileMode)
{
    if (files.empty())
        throw ArchiveError(kyo::tr("There are no files to put into the archive"), target);
    removeDeadTemporaries(target);
    // the archive is a file written for the user: replaced atomically, or
    // copied into a stream
    std::optional<platform::OutputFile> output;
    try {
        output.emplace(target);
    } catch (const engine::EngineError& e) {
        throw ArchiveError(e.message(), target);
    }
    if (fileMode != 0)
        output->setModeMask(fileMode);
    const QString temp = output->writePath();
    const auto dropTemp = [&temp] { ::unlink(native(temp).constData()); };
    int code = 0;
    zip_t* za = zip_open(native(temp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        throw ArchiveError(kyo::tr("The archive cannot be written: ") + zipErrorText(code), target);
    const auto fail = [&](const QString& why) {
        zip_discard(za);
        dropTemp();
        throw ArchiveError(kyo::tr("The archive cannot be written: ") + why, target);
    };
    for (const Written& file : files) {
        auto* state = new FileSource;
        state->path = file.path;
        state->lock = &lock;
        zip_source_t* source = zip_source_function(za, fileSourceCallback, state);
        if (!source) {
            delete state;
            fail(QString::fromUtf8(zip_strerror(za)));
        }
        const zip_int64_t index = zip_file_add(za, file.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(QString::fromUtf8(zip_strerror(za)));
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        const bool store = ZipArchive::isCompressedExtension(file.name);
        if (zip_set_file_compression(za, entry, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, kDeflateLevel) != 0
            || zip_file_set_external_attributes(za, entry, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0644U) << 16) != 0)
            fail(QString::fromUtf8(zip_strerror(za)));
    }
    const QByteArray commentBytes = comment.toUtf8();
    if (commentBytes.size() > 0xffff)
        fail(kyo::tr("the comment is too long"));
    if (zip_set_archive_comment(za, commentBytes.constData(), static_cast<zip_uint16_t>(commentBytes.size())) != 0)
        fail(QString::fromUtf8(zip_strerror(za)));

    // Reading the files back takes far less than compressing them.
    ProgressState state{&progress, 0.0, 0.85, false};
    zip_register_progress_callback_with_state(za, 0.005, progressCallback, nullptr, &state);
    zip_register_cancel_callback_with_state(za, cancelCallback, nullptr, &state);
    if (zip_close(za) != 0) {
        const bool cancelled = state.cancelled || zip_error_code_zip(zip_get_error(za)) == ZIP_ER_CANCELLED;
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        dropTemp();
        if (cancelled)
            throw ArchiveCancelled();
        throw ArchiveError(kyo::tr("The archive cannot be written: ") + why, target);
    }
    try {
        state.from = 0.85;
        state.span = 0.15;
        verifyArchive(temp, files, comment, state);
        // no more readable than asked for, before it has its name
        struct stat st {};
        if (fileMode != 0 && ::stat(native(temp).constData(), &st) == 0
            && ::chmod(native(temp).constData(), st.st_mode & fileMode & 0777) != 0)
            throw ArchiveError(kyo::tr("The archive cannot be written: ") + errnoText(errno), target);
        syncFile(temp);
        output->commit();
    } catch (const engine::EngineError& e) {
        dropTemp();
        throw ArchiveError(e.message(), target);
    } catch (...) {
        dropTemp();
        throw;
    }
    if (progress)
        progress(1.0);
}

bool matches(const QRegularExpression& pattern, const QString& name) { return pattern.match(name).hasMatch(); }

QRegularExpression wildcard(const QString& pattern)
{
    return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
}

ExtractResult failure(ExtractCode code, const QString& message, const QString& entry = {})
{
    ExtractResult result;
    result.code = code;
    result.message = entry.isEmpty() ? message : entry + QStringLiteral(": ") + message;
    result.entry = entry;
    return result;
}

struct PlannedEntry {
    zip_uint64_t index;
    QString name;
    zip_uint64_t size;
    time_t mtime;
};

// Writes one entry beside its final name and renames it into place; the
// new file is made with O_EXCL and O_NOFOLLOW, and rename replaces a link
// of that name instead of following it, so nothing outside the folder is
// ever written.
ExtractResult extractEntry(zip_t* za, const PlannedEntry& entry, const QString& base, std::vector<char>& buffer,
                           const std::function<bool(zip_uint64_t)>& advance)
{
    const QString target = base + entry.name;
    const QString temp = engine::AtomicFile::besideName(target);
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure(ExtractCode::WriteFailed, errnoText(errno), entry.name);
    const auto drop = [&] {
        ::close(fd);
        ::unlink(native(temp).constData());
    };
    zip_file_t* file = zip_fopen_index(za, entry.index, 0);
    if (!file) {
        drop();
        return failure(ExtractCode::Damaged, QString::fromUtf8(zip_strerror(za)), entry.name);
    }
    zip_int64_t n;
    zip_uint64_t written = 0;
    while ((n = zip_fread(file, buffer.data(), buffer.size())) > 0) {
        written += static_cast<zip_uint64_t>(n);
        if (written > entry.size) {
            zip_fclose(file);
            drop();
            return failure(ExtractCode::Damaged, kyo::tr("the entry holds more than it declares"), entry.name);
        }
        const char* data = buffer.data();
        size_t left = static_cast<size_t>(n);
        while (left > 0) {
            const ssize_t w = ::write(fd, data, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int error = w < 0 ? errno : ENOSPC;
                zip_fclose(file);
                drop();
                return failure(error == ENOSPC ? ExtractCode::NoSpace : ExtractCode::WriteFailed, errnoText(error),
                               entry.name);
            }
            data += w;
            left -= static_cast<size_t>(w);
        }
        if (!advance(static_cast<zip_uint64_t>(n))) {
            zip_fclose(file);
            drop();
            return failure(ExtractCode::Cancelled, kyo::tr("cancelled"));
        }
    }
    if (n < 0) {
        const QString why = QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)));
        zip_fclose(file);
        drop();
        return failure(ExtractCode::Damaged, why, entry.name);
    }
    zip_fclose(file);
    if (written != entry.size) {
        drop();
        return failure(ExtractCode::Damaged, kyo::tr("the entry holds less than it declares"), entry.name);
    }
    const struct timespec times[2] = {{entry.mtime, 0}, {entry.mtime, 0}};
    futimens(fd, times);
    if (fsync(fd) != 0) {
        const int error = errno;
        drop();
        return failure(ExtractCode::WriteFailed, errnoText(error), entry.name);
    }
    ::close(fd);
    if (::rename(native(temp).constData(), native(target).constData()) != 0) {
        const int error = errno;
        ::unlink(native(temp).constData());
        return failure(ExtractCode::WriteFailed, errnoText(error), entry.name);
    }
    return {};
}

} // namespace

ZipArchive::ZipArchive(const QString& fileName) : fileName_(fileName)
{
    readComment();
}

bool ZipArchive::exists() const
{
    return QFileInfo(fileName_).isFile();
}

void ZipArchive::readComment()
{
    comment_.clear();
    readable_ = false;
    if (!exists())
        return;
    int code = 0;
    zip_t* za = zip_open(native(fileName_).constData(), ZIP_RDONLY, &code);
    if (!za)
        return;
    readable_ = true;
    int length = 0;
    // KYO writes UTF-8; an archive of another program reads as CP437 then
    if (const char* text = zip_get_archive_comment(za, &length, ZIP_FL_ENC_GUESS))
        comment_ = QString::fromUtf8(text, length);
    zip_discard(za);
}

void ZipArchive::setComment(const QString& comment)
{
    comment_ = comment;
}

bool ZipArchive::isCompressedExtension(const QString& fileName)
{
    static const QSet<QString> stored = {
        QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),   QStringLiteral("zip"),
        QStringLiteral("zoo"), QStringLiteral("arc"), QStringLiteral("lzh"), QStringLiteral("arj"),
        QStringLiteral("taz"), QStringLiteral("tgz"), QStringLiteral("lha"), QStringLiteral("rar"),
        QStringLiteral("ace"), QStringLiteral("cab"), QStringLiteral("gz"),  QStringLiteral("gzip"),
        QStringLiteral("jar"),
    };
    const int dot = static_cast<int>(fileName.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 && stored.contains(fileName.mid(dot + 1).toLower());
}

void ZipArchive::addMatching(const QString& folder, const QString& pattern)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw ArchiveError(kyo::tr("The folder does not exist"), folder);
    const QRegularExpression re = wildcard(pattern);
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (matches(re, name))
            names << name;
    addFiles(folder, names);
}

void ZipArchive::addFiles(const QString& folder, const QStringList& names)
{
    const engine::Folder base(folder);
    std::vector<Written> files;
    for (const QString& name : names) {
        const QString path = base.exactly(name);
        const QFileInfo info(path);
        // a link to a file archives the file's contents
        if (!info.isFile())
            throw ArchiveError(kyo::tr("The file cannot be read"), path);
        files.push_back({name, path});
    }
    writeArchive(fileName_, files, comment_, progress_, readLock_, fileMode_);
    readable_ = true;
}

ExtractResult ZipArchive::extractAll(const QString& baseFolder, const QString& pattern,
                                     const ExtractLimits& limits) const
{
    const QString base = engine::Folder(baseFolder).path();
    int code = 0;
    zip_t* za = zip_open(native(fileName_).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za)
        return failure(ExtractCode::CannotOpen, zipErrorText(code), QFileInfo(fileName_).fileName());
    const std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, zip_discard);

    // Every entry is checked before the first byte is written.
    const QRegularExpression re = wildcard(pattern);
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count > 0 && static_cast<std::uint64_t>(count) > limits.maxEntries)
        return failure(ExtractCode::TooLarge, kyo::tr("the archive holds more files than it may: ")
                                                  + QString::number(count));
    std::vector<PlannedEntry> plan;
    QSet<QString> seen;
    ExtractResult result;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(za, index, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return failure(ExtractCode::CannotOpen, QString::fromUtf8(zip_strerror(za)));
        const QString entryName = QString::fromUtf8(st.name);
        // a control byte of a name stored in code page 437 reads as a symbol
        if (const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW)) {
            for (const char* c = raw; *c; ++c)
                if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f)
                    return failure(ExtractCode::UnsafeName, nameFaultText(NameFault::ControlChar), entryName);
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        bool folderEntry = false;
        if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) == 0) {
            const mode_t mode = static_cast<mode_t>(attributes >> 16);
            folderEntry = (system == ZIP_OPSYS_UNIX && S_ISDIR(mode)) || (attributes & 0x10U);
            if (system == ZIP_OPSYS_UNIX && (mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISDIR(mode))
                return failure(ExtractCode::NotAFile,
                               S_ISLNK(mode) ? kyo::tr("the entry is a symbolic link")
                                             : kyo::tr("the entry is not a plain file"),
                               entryName);
        }
        NameFault fault;
        const QString name = extractedName(entryName, &fault);
        folderEntry = folderEntry || fault == NameFault::Folder;
        if (fault != NameFault::None && fault != NameFault::Folder)
            return failure(ExtractCode::UnsafeName, nameFaultText(fault), entryName);
        // entries extract without folder names, so a folder entry has nothing to write
        if (folderEntry) {
            NameFault inner;
            extractedName(entryName.endsWith(QLatin1Char('/')) ? entryName.chopped(1) : entryName, &inner);
            if (inner != NameFault::None)
                return failure(ExtractCode::UnsafeName, nameFaultText(inner), entryName);
            result.skipped << entryName;
            continue;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return failure(ExtractCode::Encrypted, kyo::tr("the entry is encrypted"), entryName);
        if (!(st.valid & ZIP_STAT_COMP_METHOD) || !zip_compression_method_supported(st.comp_method, 0))
            return failure(ExtractCode::Damaged, kyo::tr("the entry is compressed in an unknown way"), entryName);
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > limits.maxEntrySize)
            return failure(ExtractCode::TooLarge, kyo::tr("the entry claims more than the size limit"), entryName);
        if (st.size > limits.minBombSize
            && (st.comp_size == 0
                || static_cast<double>(st.size) / static_cast<double>(st.comp_size) > limits.maxRatio))
            return failure(ExtractCode::TooLarge, kyo::tr("the entry inflates beyond any real file (a ZIP bomb)"),
                           entryName);
        const QString key = name.toLower();
        if (seen.contains(key))
            return failure(ExtractCode::Duplicate, kyo::tr("the archive holds this file twice"), entryName);
        seen.insert(key);
        if (!matches(re, name)) {
            result.skipped << entryName;
            continue;
        }
        total += st.size;
        if (total > limits.maxTotalSize)
            return failure(ExtractCode::TooLarge, kyo::tr("the entries claim more than the size limit"), entryName);
        plan.push_back({index, name, st.size, (st.valid & ZIP_STAT_MTIME) ? st.mtime : time(nullptr)});
    }

    const QFileInfo folder(base);
    if (!folder.isDir())
        return failure(ExtractCode::WriteFailed, kyo::tr("The folder does not exist"), base);
    struct statvfs fs {};
    if (statvfs(native(base).constData(), &fs) == 0) {
        const zip_uint64_t available = static_cast<zip_uint64_t>(fs.f_bavail) * fs.f_frsize;
        if (total > available)
            return failure(ExtractCode::NoSpace, kyo::tr("not enough free space for the files of the archive"));
    }

    std::vector<char> buffer(1 << 16);
    zip_uint64_t done = 0;
    const auto advance = [&](zip_uint64_t n) {
        done += n;
        return !progress_ || progress_(total ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
    };
    for (const PlannedEntry& entry : plan) {
        ExtractResult one = extractEntry(za, entry, base, buffer, advance);
        if (one.code != ExtractCode::Ok) {
            one.extracted = result.extracted;
            one.skipped = result.skipped;
            return one;
        }
        result.extracted << entry.name;
    }
    engine::AtomicFile::syncFolderOf(base);
    if (progress_)
        progress_(1.0);
    return result;
}

} // namespace kyo::archive
