#include "SortKey.h"

#include "DateText.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kyo::engine::sql
{

namespace
{

size_t keyLength(const FieldDef& f)
{
    switch (f.type) {
    case 'C':
    case 'M':
        return static_cast<size_t>(f.length);
    case 'D':
        return 4;
    case 'L':
        return 1;
    default:
        return 8;
    }
}

struct Entry {
    std::uint32_t prefix[2];
    std::uint32_t record;
};
static_assert(sizeof(Entry) == 12);

bool prefixLess(const Entry& a, const Entry& b)
{
    if (a.prefix[0] != b.prefix[0])
        return a.prefix[0] < b.prefix[0];
    if (a.prefix[1] != b.prefix[1])
        return a.prefix[1] < b.prefix[1];
    return a.record < b.record;
}

bool samePrefix(const Entry& a, const Entry& b)
{
    return a.prefix[0] == b.prefix[0] && a.prefix[1] == b.prefix[1];
}

std::uint32_t bigEndian(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

} // namespace

SortKeyEncoder::SortKeyEncoder(const RecordLayout& layout, std::vector<std::pair<int, bool>> keys)
    : layout_(layout)
    , keys_(std::move(keys))
{
    for (const auto& [field, descending] : keys_)
        length_ += keyLength(layout_.fields()[static_cast<size_t>(field)]);
}

void SortKeyEncoder::encode(const char* record, unsigned char* out) const
{
    for (const auto& [index, descending] : keys_) {
        const FieldDef& f = layout_.fields()[static_cast<size_t>(index)];
        const char* p = record + f.offset;
        const size_t n = keyLength(f);
        switch (f.type) {
        case 'C':
        case 'M': {
            const int used = FieldCodec::trimmedLength(p, f.length);
            for (int i = 0; i < used; ++i)
                out[i] = layout_.rank(static_cast<unsigned char>(p[i]));
            std::memset(out + used, 0, n - static_cast<size_t>(used));
            break;
        }
        case 'D': {
            const auto key = static_cast<std::uint32_t>(DateText::fieldKey(p));
            out[0] = static_cast<unsigned char>(key >> 24);
            out[1] = static_cast<unsigned char>(key >> 16);
            out[2] = static_cast<unsigned char>(key >> 8);
            out[3] = static_cast<unsigned char>(key);
            break;
        }
        case 'L': {
            const int b = FieldCodec::parseLogical(*p);
            out[0] = static_cast<unsigned char>(b + 1);
            break;
        }
        default: {
            double v = 0;
            std::uint64_t bits = 0;
            if (FieldCodec::parseNumber(p, f.length, v) && !std::isnan(v)) {
                if (v == 0)
                    v = 0; // -0 equals 0
                bits = std::bit_cast<std::uint64_t>(v);
                bits = (bits >> 63) ? ~bits : bits ^ (std::uint64_t(1) << 63);
            }
            for (int i = 0; i < 8; ++i)
                out[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        }
        }
        if (descending)
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<unsigned char>(~out[i]);
        out += n;
    }
}

namespace {

struct TieReader {
    const SortKeyEncoder& encoder;
    DbfFile& file;
    std::vector<char>& record;
    std::vector<unsigned char>& whole; // the key, and 8 zero bytes past it
};

// Rows whose keys tie on the bytes before offset are ordered by the next
// 8 bytes of their keys, read from the file into the entries' own prefixes,
// and so on while they still tie: the order costs no memory beyond the
// entries, however many rows share a long prefix.
void settleTies(Entry* entries, size_t count, size_t offset, const TieReader& r)
{
    if (offset >= r.encoder.length())
        return;
    size_t i = 0;
    while (i < count) {
        size_t j = i + 1;
        while (j < count && samePrefix(entries[i], entries[j]))
            ++j;
        if (j - i > 1) {
            for (size_t k = i; k < j; ++k) {
                r.file.readRecord(entries[k].record, r.record.data());
                r.encoder.encode(r.record.data(), r.whole.data());
                const unsigned char* next = r.whole.data() + offset;
                entries[k].prefix[0] = bigEndian(next);
                entries[k].prefix[1] = bigEndian(next + 4);
            }
            std::sort(entries + i, entries + j, prefixLess);
            settleTies(entries + i, j - i, offset + 8, r);
        }
        i = j;
    }
}

} // namespace

RecordNumbers sortedRecordNumbers(const RowFeed& rows, const SortKeyEncoder& encoder, DbfFile& file)
{
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    size_t capacity = std::max<size_t>(1024, file.knownRecordCount()); // untouched, it costs no memory
    std::unique_ptr<Entry, Free> block(static_cast<Entry*>(std::malloc(capacity * sizeof(Entry))));
    if (!block)
        throw std::bad_alloc();
    size_t count = 0;
    const size_t length = encoder.length();
    std::vector<unsigned char> key(std::max<size_t>(length, 8));
    rows([&](std::uint32_t record, const char* bytes) {
        if (count == capacity) {
            const size_t more = capacity + capacity / 2;
            void* p = std::realloc(block.get(), more * sizeof(Entry));
            if (!p)
                throw std::bad_alloc();
            (void)block.release();
            block.reset(static_cast<Entry*>(p));
            capacity = more;
        }
        std::memset(key.data(), 0, 8);
        encoder.encode(bytes, key.data());
        block.get()[count++] = { { bigEndian(key.data()), bigEndian(key.data() + 4) }, record };
    });
    Entry* entries = block.get();
    std::sort(entries, entries + count, prefixLess);

    if (length > 8) {
        std::vector<char> record(static_cast<size_t>(file.recordLength()));
        std::vector<unsigned char> whole(length + 8, 0);
        settleTies(entries, count, 8, { encoder, file, record, whole });
    }
    // Number i lands at byte 4i, which only ever covers entries already read.
    auto* bytes = reinterpret_cast<char*>(entries);
    for (size_t i = 0; i < count; ++i) {
        const std::uint32_t record = entries[i].record;
        std::memcpy(bytes + i * sizeof(std::uint32_t), &record, sizeof record);
    }
    Entry* kept = block.release();
    void* shrunk = std::realloc(kept, std::max<size_t>(count, 1) * sizeof(std::uint32_t));
    if (!shrunk)
        shrunk = kept;
    return RecordNumbers::adopt(static_cast<std::uint32_t*>(shrunk), count, std::max<size_t>(count, 1));
}

} // namespace kyo::engine::sql
