#pragma once

#include "RecordLayout.h"
#include "RecordNumbers.h"

#include "engine/DbfFile.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kyo::engine::sql
{

// Byte strings of the ORDER BY fields of a record whose byte order is the
// order SQLite gives the values: ranks of the code page's characters for
// C (trailing blanks gone), the day's number for D (3 bytes), an order-preserving form of the
// number for N and F, and null first; DESC keys are inverted, so nulls come
// last as SQLite puts them.
class SortKeyEncoder
{
public:
    // keys: field index and descending
    SortKeyEncoder(const RecordLayout& layout, std::vector<std::pair<int, bool>> keys);
    size_t length() const { return length_; }
    void encode(const char* record, unsigned char* out) const;

private:
    const RecordLayout& layout_;
    std::vector<std::pair<int, bool>> keys_;
    size_t length_ = 0;
};

// Calls its argument with the record number and the raw bytes of each row.
using RowFeed = std::function<void(const std::function<void(std::uint32_t, const char*)>&)>;

// Sorts the rows by the keys, ties in record order. A key of up to 64 bytes
// is sorted whole in memory, its record number beside it (the key and 3
// bytes a row for tables of fewer than 2^23 records, else 4); while it takes
// few values (up to 65,536, and 1 MiB of them), each row holds the number of
// its key's value in 2 bytes in place of the key; a longer one
// in 12 bytes a row: an 8-byte prefix of each
// row's key and its record number, rows whose prefixes tie settled by
// reading the next 8 bytes of their keys from the file, in the same entries.
// The record numbers then move to the front of the same block, which
// shrinks to them.
RecordNumbers sortedRecordNumbers(const RowFeed& rows, const SortKeyEncoder& encoder, DbfFile& file);
// The values a key may take before its rows hold it whole (tests make it small).
void setMostSortKeyValues(size_t values);

} // namespace kyo::engine::sql
