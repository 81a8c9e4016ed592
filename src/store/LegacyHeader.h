#pragma once

#include <QString>

namespace kyo::store {

// Older projects keep their header in KYOMEM.MEM, a memory-variable file:
// entries of a 32-byte block (name in bytes 0-10, type letter with its high
// bit set in byte 11, the length of a character value in byte 16) followed
// by the value. convertLegacyHeader writes KyoMem.ini beside it, every key in
// section Project: text between double quotes, dates as day numbers,
// logical values as 1 or 0, numbers truncated. Returns false, writing
// nothing, when the file cannot be read.
bool convertLegacyHeader(const QString& memFile, QString* errorMessage = nullptr);

} // namespace kyo::store
