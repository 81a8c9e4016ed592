#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace kyo::archive {

// A failure of writing an archive; message() is translated and names what
// went wrong, file() the file it concerns.
class ArchiveError : public std::runtime_error {
public:
    ArchiveError(const QString& message, const QString& file = {});
    const QString& message() const { return message_; }
    const QString& file() const { return file_; }

private:
    QString message_;
    QString file_;
};

// The user cancelled the writing through the progress callback; the old
// archive, if any, is untouched.
class ArchiveCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "archive cancelled"; }
};

// Called now and then with the share of the work done (0 to 1); returning
// false cancels.
using Progress = std::function<bool(double done)>;

// Called with the open descriptor of a file just before its first byte is
// read into an archive and again after its last (the backup holds a table's
// header lock over that span, so every table is a state it really had).
struct ReadLock {
    std::function<void(int fd)> acquire;
    std::function<void(int fd)> release;
};

// The result codes of extractAll; 0 is success.
enum class ExtractCode : int {
    Ok = 0,
    CannotOpen,   // missing, not a ZIP archive, or its directory is inconsistent
    UnsafeName,   // absolute, "..", backslash, control character (folder entries are skipped)
    NotAFile,     // a symbolic link or another non-regular file
    Duplicate,    // two entries extract to one name (also in another letter case)
    Encrypted,
    TooLarge,     // a declared size beyond the limit, or a ratio that marks a ZIP bomb
    NoSpace,      // the entries would not fit on the target's file system
    Damaged,      // a CRC error or data that cannot be inflated
    WriteFailed,  // the target folder cannot be written
    Cancelled,
};

struct ExtractLimits {
    std::uint64_t maxEntrySize = 16ULL << 30;   // bytes of one entry
    std::uint64_t maxTotalSize = 64ULL << 30;   // bytes of all entries together
    // An entry above minBombSize that inflates more than maxRatio times its
    // stored size is refused (deflate itself cannot exceed about 1,032).
    std::uint64_t minBombSize = 1ULL << 20;
    double maxRatio = 1000.0;
    std::uint64_t maxEntries = ~0ULL;            // entries of the archive, folders and skipped ones too
};

struct ExtractResult {
    ExtractCode code = ExtractCode::Ok;
    QString message;        // translated; empty on success
    QString entry;          // the entry the failure concerns
    QStringList extracted;  // file names written, in archive order
    QStringList skipped;    // entries not matching the pattern, not extracted
    int errorCode() const { return static_cast<int>(code); }
};

// A ZIP archive with a comment. Writing always makes a new archive: it is
// written beside its name, every entry's CRC is checked by reading it back,
// and only then is it renamed over the name, so a failed or cancelled write
// never destroys an existing archive. Reading checks every entry before the
// first byte is written and never writes outside the base folder.
class ZipArchive {
public:
    // Names the archive; when the file exists its comment is read.
    explicit ZipArchive(const QString& fileName);

    const QString& fileName() const { return fileName_; }
    bool exists() const;
    // The comment of the archive on disk (empty when it has none or cannot
    // be read), or the one set for writing.
    const QString& comment() const { return comment_; }
    // Whether the file on disk opened as a ZIP archive.
    bool readable() const { return readable_; }
    void setComment(const QString& comment);

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    void setReadLock(ReadLock lock) { readLock_ = std::move(lock); }
    // The permission bits the written archive may have at most (0: as created).
    void setFileMode(unsigned mode) { fileMode_ = mode; }

    // Makes the archive of every regular file of folder whose name matches
    // pattern (wildcards * and ?, any letter case), stored by name only.
    void addMatching(const QString& folder, const QString& pattern);
    // Makes the archive of the named files of folder.
    void addFiles(const QString& folder, const QStringList& names);

    // Extracts every entry whose name (without folder names) matches
    // pattern into baseFolder, replacing files of the same name. Nothing is
    // written unless every entry passes the checks.
    ExtractResult extractAll(const QString& baseFolder, const QString& pattern = QStringLiteral("*"),
                             const ExtractLimits& limits = {}) const;

    // Files stored without compression: their contents are compressed already.
    static bool isCompressedExtension(const QString& fileName);

private:
    void readComment();

    QString fileName_;
    QString comment_;
    bool readable_ = false;
    Progress progress_;
    ReadLock readLock_;
    unsigned fileMode_ = 0;
};

} // namespace kyo::archive
