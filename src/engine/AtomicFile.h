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
// The name of a new file beside target.
QString besideName(const QString& target);

void writeAll(int fd, const char* data, size_t size, long long offset, const QString& file);
void syncFolderOf(const QString& path);

} // namespace AtomicFile

} // namespace kyo::engine
