#pragma once

#include <QString>
#include <functional>

namespace kyo::platform {

// A file written for the user: a report's PDF, CSV or XLSX, a voucher
// print-out, a backup archive. The writer writes a regular file at
// writePath() and commit() puts it where the user asked for it:
//   - a regular file (or none yet) is replaced atomically: written beside it
//     and renamed over it, so a failure leaves the old file as it was;
//   - a symbolic link is followed (to its last target, which need not exist
//     yet) and that target replaced, the link staying a link;
//   - a FIFO, a character device (a terminal, /dev/stdout on a pipe), "-"
//     (standard output) or a stream the process was given by name
//     (/dev/stdout, /proc/self/fd/N, whatever is behind it) is written
//     directly: the bytes are copied into it, after what it holds;
//   - anything else (a folder, a socket, a block device) is refused with a
//     message when the OutputFile is made.
// An OutputFile that is destroyed without commit() leaves no file behind.
class OutputFile {
public:
    // Throws engine::EngineError with a message for a target it refuses.
    explicit OutputFile(const QString& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The regular file the writer writes (beside the target, or in the
    // temporary folder for a stream); it may already exist, empty.
    const QString& writePath() const { return writePath_; }
    // The file that is replaced, or the stream written.
    const QString& finalPath() const { return finalPath_; }
    bool isStream() const { return stream_; }

    // Flushes the written file and puts it in place (or copies it into the
    // stream). An EngineError when that fails; the target is then as before
    // (a stream may have taken part of the bytes).
    void commit();

    // The permission bits the file put in place may have at most (the mode
    // of a file it replaces is narrowed to them too).
    void setModeMask(unsigned mask) { modeMask_ = mask; }

    // Whether a target is written directly rather than replaced.
    static bool writesDirectly(const QString& target);

    // Writes through a writer of the file's name and commits. The writer
    // returns false (or throws) for a failure; false is returned, error set
    // to the message, and nothing is left at the target.
    static bool write(const QString& target, const std::function<bool(const QString& path, QString& error)>& writer,
        QString* error);

private:
    QString target_;
    QString finalPath_;
    QString writePath_;
    bool stream_ = false;
    bool committed_ = false;
    unsigned oldMode_ = 0; // the mode of the file replaced; 0 for a new one
    unsigned modeMask_ = 07777;
};

} // namespace kyo::platform
