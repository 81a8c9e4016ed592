#pragma once

#include "FieldDef.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kyo::engine {

// The first byte of a record: '*' marks it deleted; every other byte (a
// blank, or whatever a damaged file holds) is a live record, as every dBase
// reader takes it.
inline constexpr char kDeletedFlag = '*';
inline bool isDeleted(const char* record) { return record[0] == kDeletedFlag; }

// What the first bytes of a dBase file say, checked against the file's size.
struct DbfHeader {
    std::uint8_t version = 0x03;
    std::uint32_t recordCount = 0;   // as the header says
    int headerLength = 0;
    int recordLength = 0;
    std::uint8_t languageDriver = 0;
    FieldList fields;

    // Parses and checks a header. bytes holds at least the first
    // min(fileSize, headerLength) bytes of the file; anything that does not
    // describe a readable dBase III/IV table is an EngineError naming file.
    static DbfHeader parse(const QByteArray& bytes, long long fileSize, const QString& file);

    // The header of a new, empty dBase III+ table.
    static QByteArray build(const FieldList& fields, std::uint8_t languageDriver, FieldList* laidOut = nullptr);

    // Whole records present in a file of this size.
    std::uint32_t recordsPresent(long long fileSize) const;
};

} // namespace kyo::engine
