#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace kyo::engine {

// A file that replaces another is written beside it, flushed, renamed into
// place and the folder flushed, so a crash leaves the old file or the new
// one, never half of one.
namespace AtomicFile {

// Calls write(fd) on a new file beside target, then puts it in place.
// Anything write throws leaves target untouched and removes the new file.
void write(const QString& target, const std::function<void(int fd)>& write);
void writeBytes(const QString& target, const QByteArray& bytes);
// Replaces target by a copy of source.
void copy(const QString& source, const QString& target);
// Puts an already written and flushed file in place of target.
void commit(const QString& written, const QString& target);
// The name of a new file beside target: TARGET.kyoPID-N.tmp.
QString besideName(const QString& target);
// Removes the files beside target that writers killed while writing them
// left behind (a file still being written is locked and stays). Returns how
// many went.
int removeLeftovers(const QString& target);

void writeAll(int fd, const char* data, size_t size, long long offset, const QString& file);
// fsync and ftruncate of a table or journal; a failure is an EngineError.
void syncFile(int fd, const QString& file);
void truncateFile(int fd, long long size, const QString& file);
void syncFolderOf(const QString& path);

// Every write system call of the engine (writeAll, syncFile, truncateFile)
// asks the hook first, so a test can end the process at any of them or make
// them fail as a full or failing disk does. The hook returns 0 to let the
// call run or an errno value to fail it; for a write it may lower size to
// make it a short write (the rest is a call of its own).
enum class IoCall { Write, Sync, Truncate };
using FaultHook = int (*)(IoCall call, size_t& size);
void setFaultHook(FaultHook hook);

} // namespace AtomicFile

} // namespace kyo::engine
