#include "SortKey.h"

#include "DateText.h"

#include "engine/FieldCodec.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
        return 3;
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

// The days from 1 March of year 0 to a date key YYYYMMDD, plus one (0 for
// no date): in three bytes, in the dates' order.
std::uint32_t dayNumber(int key)
{
    if (key == 0)
        return 0;
    int y = key / 10000;
    const int m = key / 100 % 100;
    const int d = key % 100;
    y -= m <= 2 ? 1 : 0;
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::uint32_t>(era * 146097 + dayOfEra + 1);
}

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
            const std::uint32_t day = dayNumber(DateText::fieldKey(p));
            out[0] = static_cast<unsigned char>(day >> 16);
            out[1] = static_cast<unsigned char>(day >> 8);
            out[2] = static_cast<unsigned char>(day);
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

namespace {

// Keys of at most this many bytes are sorted whole in memory; longer ones
// keep 8 bytes a row in memory and settle ties from the file.
constexpr size_t kWholeKeyBytes = 64;

struct Free {
    void operator()(void* p) const { std::free(p); }
};

// A block from std::malloc of fixed-size items that grows by half.
template <typename Item> class GrowingBlock
{
public:
    GrowingBlock(size_t capacity, size_t itemBytes)
        : capacity_(capacity)
        , itemBytes_(itemBytes)
        , data_(static_cast<Item*>(std::malloc(capacity * itemBytes)))
    {
        if (!data_)
            throw std::bad_alloc();
    }
    Item* add()
    {
        if (count_ == capacity_) {
            const size_t more = capacity_ + capacity_ / 2;
            void* p = std::realloc(data_.get(), more * itemBytes_);
            if (!p)
                throw std::bad_alloc();
            (void)data_.release();
            data_.reset(static_cast<Item*>(p));
            capacity_ = more;
        }
        return reinterpret_cast<Item*>(reinterpret_cast<char*>(data_.get()) + count_++ * itemBytes_);
    }
    Item* data() const { return data_.get(); }
    size_t count() const { return count_; }
    // Hands the block over as record numbers: number i is taken from item i
    // by take and lands at byte 4i, which only ever covers items read already.
    template <typename Take> RecordNumbers toRecordNumbers(Take take)
    {
        auto* bytes = reinterpret_cast<char*>(data_.get());
        for (size_t i = 0; i < count_; ++i) {
            const std::uint32_t record = take(bytes + i * itemBytes_);
            std::memcpy(bytes + i * sizeof(std::uint32_t), &record, sizeof record);
        }
        void* kept = data_.release();
        void* shrunk = std::realloc(kept, std::max<size_t>(count_, 1) * sizeof(std::uint32_t));
        if (!shrunk)
            shrunk = kept;
        return RecordNumbers::adopt(static_cast<std::uint32_t*>(shrunk), count_, std::max<size_t>(count_, 1));
    }

private:
    size_t capacity_;
    size_t count_ = 0;
    size_t itemBytes_;
    std::unique_ptr<Item, Free> data_;
};

// Rows of width bytes (the key, then the record number big-endian) put in
// byte order in place: a most-significant-byte radix sort that moves rows by
// swapping them through their buckets, from depth on (the bytes before it
// are equal in all of them); small groups by insertion.
void sortRows(unsigned char* rows, size_t count, size_t width, size_t depth, unsigned char* spare)
{
    auto row = [&](size_t i) { return rows + i * width; };
    for (;;) {
        if (depth >= width || count < 2)
            return;
        if (count <= 32) {
            for (size_t i = 1; i < count; ++i) {
                size_t j = i;
                while (j > 0 && std::memcmp(row(j - 1) + depth, row(i) + depth, width - depth) > 0)
                    --j;
                if (j == i)
                    continue;
                std::memcpy(spare, row(i), width);
                std::memmove(row(j + 1), row(j), (i - j) * width);
                std::memcpy(row(j), spare, width);
            }
            return;
        }
        size_t sizes[256] = {};
        for (size_t i = 0; i < count; ++i)
            ++sizes[row(i)[depth]];
        if (sizes[row(0)[depth]] == count) {
            ++depth; // one byte for all: nothing moves
            continue;
        }
        size_t next[256], end[256];
        size_t at = 0;
        for (int b = 0; b < 256; ++b) {
            next[b] = at;
            at += sizes[b];
            end[b] = at;
        }
        for (int b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                unsigned char* r = row(next[b]);
                unsigned v = r[depth];
                while (v != static_cast<unsigned>(b)) {
                    unsigned char* other = row(next[v]++);
                    std::memcpy(spare, other, width);
                    std::memcpy(other, r, width);
                    std::memcpy(r, spare, width);
                    v = r[depth];
                }
                ++next[b];
            }
        }
        size_t from = 0;
        for (int b = 0; b < 256; ++b) {
            if (sizes[b] > 1)
                sortRows(row(from), sizes[b], width, depth + 1, spare);
            from += sizes[b];
        }
        return;
    }
}

std::atomic<size_t> mostKeyValues{65536};

// The values a sort key takes, each numbered once in the order met: a key
// that takes few values (a currency, an account, a date) is held as its
// value's number in 2 bytes a row in place of the whole key. Full at 65,536
// values or 1 MiB of keys.
class KeyValues
{
public:
    explicit KeyValues(size_t length)
        : length_(length)
        , most_(std::min<size_t>(mostKeyValues.load(std::memory_order_relaxed),
              std::max<size_t>(256, (size_t(1) << 20) / length)))
        , slots_(1024, 0)
    {
    }

    // The key's number; -1 when it is new and there is no room for it.
    int number(const unsigned char* key)
    {
        std::uint64_t h = 14695981039346656037ull;
        for (size_t i = 0; i < length_; ++i)
            h = (h ^ key[i]) * 1099511628211ull;
        const size_t mask = slots_.size() - 1;
        for (size_t at = static_cast<size_t>(h ^ (h >> 29)) & mask;; at = (at + 1) & mask) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0)
                break;
            if (std::memcmp(keys_.data() + (slot - 1) * length_, key, length_) == 0)
                return static_cast<int>(slot - 1);
        }
        if (count_ == most_)
            return -1;
        keys_.insert(keys_.end(), key, key + length_);
        ++count_;
        if (count_ * 2 > slots_.size())
            rehash(slots_.size() * 2);
        else
            place(count_ - 1, h);
        return static_cast<int>(count_ - 1);
    }

    const unsigned char* key(size_t number) const { return keys_.data() + number * length_; }

    // Each number's rank among the keys in their byte order.
    std::vector<std::uint16_t> ranks() const
    {
        std::vector<std::uint32_t> order(count_);
        for (size_t i = 0; i < count_; ++i)
            order[i] = static_cast<std::uint32_t>(i);
        std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return std::memcmp(key(a), key(b), length_) < 0; });
        std::vector<std::uint16_t> rank(count_);
        for (size_t r = 0; r < count_; ++r)
            rank[order[r]] = static_cast<std::uint16_t>(r);
        return rank;
    }

private:
    std::uint64_t hash(size_t number) const
    {
        std::uint64_t h = 14695981039346656037ull;
        for (size_t i = 0; i < length_; ++i)
            h = (h ^ key(number)[i]) * 1099511628211ull;
        return h;
    }
    void place(size_t number, std::uint64_t h)
    {
        const size_t mask = slots_.size() - 1;
        size_t at = static_cast<size_t>(h ^ (h >> 29)) & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = static_cast<std::uint32_t>(number + 1);
    }
    void rehash(size_t size)
    {
        slots_.assign(size, 0);
        for (size_t n = 0; n < count_; ++n)
            place(n, hash(n));
    }

    size_t length_;
    size_t most_;
    size_t count_ = 0;
    std::vector<unsigned char> keys_;
    std::vector<std::uint32_t> slots_;
};

// The record number after the key in numberBytes bytes (3 or 4), big-endian.
// nullopt when a record number does not fit them. While the key takes few
// values, a row holds its value's number in place of the key, ranked in the
// keys' order before the sort; the values past what KeyValues holds give the
// rows so far their keys back and the rest come whole.
std::optional<RecordNumbers> sortWholeKeys(
    const RowFeed& rows, const SortKeyEncoder& encoder, size_t capacity, size_t numberBytes)
{
    const size_t length = encoder.length();
    const std::uint64_t limit = std::uint64_t(1) << (8 * numberBytes);
    std::optional<KeyValues> values;
    if (length > 2)
        values.emplace(length);
    size_t keyBytes = values ? 2 : length;
    GrowingBlock<unsigned char> block(capacity, keyBytes + numberBytes);
    std::vector<unsigned char> key(length);
    auto putNumber = [&](unsigned char* at, std::uint32_t record) {
        for (size_t i = 0; i < numberBytes; ++i)
            at[i] = static_cast<unsigned char>(record >> (8 * (numberBytes - 1 - i)));
    };
    bool fits = true;
    rows([&](std::uint32_t record, const char* bytes) {
        if (record >= limit) {
            fits = false;
            return;
        }
        if (!values) {
            unsigned char* row = block.add();
            encoder.encode(bytes, row);
            putNumber(row + length, record);
            return;
        }
        encoder.encode(bytes, key.data());
        const int n = values->number(key.data());
        if (n >= 0) {
            unsigned char* row = block.add();
            row[0] = static_cast<unsigned char>(n >> 8);
            row[1] = static_cast<unsigned char>(n);
            putNumber(row + 2, record);
            return;
        }
        GrowingBlock<unsigned char> whole(std::max(capacity, block.count() + 1), length + numberBytes);
        for (size_t i = 0; i < block.count(); ++i) {
            const unsigned char* from = block.data() + i * (2 + numberBytes);
            unsigned char* to = whole.add();
            std::memcpy(to, values->key(size_t(from[0]) << 8 | from[1]), length);
            std::memcpy(to + length, from + 2, numberBytes);
        }
        block = std::move(whole);
        values.reset();
        keyBytes = length;
        unsigned char* row = block.add();
        std::memcpy(row, key.data(), length);
        putNumber(row + length, record);
    });
    if (!fits)
        return std::nullopt;
    const size_t width = keyBytes + numberBytes;
    if (values) {
        const std::vector<std::uint16_t> rank = values->ranks();
        for (size_t i = 0; i < block.count(); ++i) {
            unsigned char* row = block.data() + i * width;
            const std::uint16_t r = rank[size_t(row[0]) << 8 | row[1]];
            row[0] = static_cast<unsigned char>(r >> 8);
            row[1] = static_cast<unsigned char>(r);
        }
    }
    std::vector<unsigned char> spare(width);
    sortRows(block.data(), block.count(), width, 0, spare.data());
    return block.toRecordNumbers([keyBytes, numberBytes](const char* row) {
        const auto* p = reinterpret_cast<const unsigned char*>(row) + keyBytes;
        std::uint32_t n = 0;
        for (size_t i = 0; i < numberBytes; ++i)
            n = n << 8 | p[i];
        return n;
    });
}

RecordNumbers sortPrefixes(const RowFeed& rows, const SortKeyEncoder& encoder, DbfFile& file, size_t capacity)
{
    GrowingBlock<Entry> block(capacity, sizeof(Entry));
    const size_t length = encoder.length();
    std::vector<unsigned char> key(std::max<size_t>(length, 8));
    rows([&](std::uint32_t record, const char* bytes) {
        std::memset(key.data(), 0, 8);
        encoder.encode(bytes, key.data());
        *block.add() = { { bigEndian(key.data()), bigEndian(key.data() + 4) }, record };
    });
    Entry* entries = block.data();
    std::sort(entries, entries + block.count(), prefixLess);
    std::vector<char> record(static_cast<size_t>(file.recordLength()));
    std::vector<unsigned char> whole(length + 8, 0);
    settleTies(entries, block.count(), 8, { encoder, file, record, whole });
    return block.toRecordNumbers([](const char* entry) {
        std::uint32_t n;
        std::memcpy(&n, entry + offsetof(Entry, record), sizeof n);
        return n;
    });
}

} // namespace

void setMostSortKeyValues(size_t values)
{
    mostKeyValues.store(std::clamp<size_t>(values, 1, 65536));
}

RecordNumbers sortedRecordNumbers(const RowFeed& rows, const SortKeyEncoder& encoder, DbfFile& file)
{
    const size_t capacity = std::max<size_t>(1024, file.knownRecordCount()); // untouched, it costs no memory
    if (encoder.length() <= kWholeKeyBytes) {
        // a table of fewer than 2^23 records numbers its rows in 3 bytes;
        // one that has grown past 2^24 meanwhile is sorted again with 4
        if (file.knownRecordCount() < (1u << 23))
            if (auto sorted = sortWholeKeys(rows, encoder, capacity, 3))
                return std::move(*sorted);
        return std::move(*sortWholeKeys(rows, encoder, capacity, 4));
    }
    return sortPrefixes(rows, encoder, file, capacity);
}

} // namespace kyo::engine::sql
