#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace kyo::engine::sql
{

// The record numbers of a result, 4 bytes each, in one block of memory that
// a sort can hand over in place (see sortedRecordNumbers), so a sorted
// result never needs its rows twice.
class RecordNumbers
{
public:
    RecordNumbers() = default;
    ~RecordNumbers() { std::free(data_); }
    RecordNumbers(RecordNumbers&& other) noexcept { swap(other); }
    RecordNumbers& operator=(RecordNumbers&& other) noexcept
    {
        RecordNumbers gone;
        gone.swap(*this);
        swap(other);
        return *this;
    }
    RecordNumbers(const RecordNumbers&) = delete;
    RecordNumbers& operator=(const RecordNumbers&) = delete;

    // Takes a block from std::malloc holding size numbers.
    static RecordNumbers adopt(std::uint32_t* data, size_t size, size_t capacity)
    {
        RecordNumbers r;
        r.data_ = data;
        r.size_ = size;
        r.capacity_ = capacity;
        return r;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint32_t operator[](size_t i) const { return data_[i]; }
    std::uint32_t& operator[](size_t i) { return data_[i]; }

    // Untouched capacity costs address space, not memory.
    void reserve(size_t capacity)
    {
        if (capacity > capacity_)
            grow(capacity);
    }
    void push_back(std::uint32_t n)
    {
        if (size_ == capacity_)
            grow(capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2);
        data_[size_++] = n;
    }

private:
    void grow(size_t capacity)
    {
        void* p = std::realloc(data_, capacity * sizeof(std::uint32_t));
        if (!p)
            throw std::bad_alloc();
        data_ = static_cast<std::uint32_t*>(p);
        capacity_ = capacity;
    }
    void swap(RecordNumbers& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::uint32_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace kyo::engine::sql
