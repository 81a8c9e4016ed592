#include "RawPredicate.h"

#include "DateText.h"

#include "engine/FieldCodec.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace kyo::engine::sql
{

namespace
{

// SQLite's comparison of an integer with a real, exact for every value.
int compareIntReal(std::int64_t i, double r)
{
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const auto y = static_cast<std::int64_t>(r);
    if (i < y)
        return -1;
    if (i > y)
        return 1;
    const auto s = static_cast<double>(i);
    return s < r ? -1 : (s > r ? 1 : 0);
}

// Eight bytes as one number in their order: compares as the bytes do.
std::uint64_t bigEndian(const char* bytes)
{
    std::uint64_t x;
    std::memcpy(&x, bytes, 8);
    if constexpr (std::endian::native == std::endian::little)
        x = __builtin_bswap64(x);
    return x;
}

int compareBytes(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    const size_t common = lengthA < lengthB ? lengthA : lengthB;
    const int c = common ? std::memcmp(a, b, common) : 0;
    if (c != 0)
        return c;
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

struct ValueCopy {
    explicit ValueCopy(sqlite3_value* v)
        : value(sqlite3_value_dup(v))
    {
    }
    ~ValueCopy() { sqlite3_value_free(value); }
    ValueCopy(const ValueCopy&) = delete;
    ValueCopy& operator=(const ValueCopy&) = delete;
    sqlite3_value* value;
};

} // namespace

RawPredicate::RawPredicate(const RecordLayout& layout, int field, CompareOp op, sqlite3_value* rhs, bool constant)
    : layout_(&layout)
    , field_(&layout.fields()[static_cast<size_t>(field)])
    , op_(op)
    , accepted_(acceptedOrders(op))
{
    const int type = sqlite3_value_type(rhs);
    if (type == SQLITE_NULL) {
        kind_ = Kind::None; // a comparison with NULL is never true
        return;
    }
    switch (field_->type) {
    case 'C':
    case 'M':
    case 'D': {
        if (type == SQLITE_BLOB) {
            belowConstant(); // text sorts below any blob
            return;
        }
        // A text column turns a number without affinity into text first.
        const bool usable = type == SQLITE_TEXT || (constant && (type == SQLITE_INTEGER || type == SQLITE_FLOAT));
        if (!usable)
            return;
        ValueCopy copy(rhs);
        if (!copy.value)
            return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(copy.value));
        const int length = sqlite3_value_bytes(copy.value);
        const std::string utf8 = text ? std::string(text, static_cast<size_t>(length)) : std::string();
        if (field_->type == 'D')
            prepareDate(utf8);
        else
            prepareText(utf8);
        return;
    }
    default:
        prepareNumber(rhs);
    }
}

void RawPredicate::prepareText(const std::string& utf8)
{
    std::string trimmed = utf8;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    if (op_ == CompareOp::Eq || op_ == CompareOp::Ne) {
        const QString text = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
        const bool roundTrips = text.toUtf8() == QByteArray(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
        QByteArray bytes;
        if (!roundTrips || layout_->codePage().encode(text, bytes) >= 0) {
            // no record of this code page holds the text
            kind_ = op_ == CompareOp::Eq ? Kind::None : Kind::All;
            return;
        }
        encoded_ = bytes;
        kind_ = Kind::TextEqual;
        return;
    }
    text_ = trimmed;
    kind_ = Kind::TextOrder;
}

void RawPredicate::prepareDate(const std::string& text)
{
    dateKey_ = DateText::keyOfText(text.data(), static_cast<int>(text.size()));
    if (dateKey_ != 0) {
        kind_ = Kind::DateKey;
        char digits[8];
        for (int k = 7, key = dateKey_; k >= 0; --k, key /= 10)
            digits[k] = static_cast<char>('0' + key % 10);
        dateDigits_ = bigEndian(digits);
        return;
    }
    text_ = text;
    kind_ = Kind::DateText;
}

void RawPredicate::prepareNumber(sqlite3_value* rhs)
{
    ValueCopy copy(rhs);
    if (!copy.value)
        return;
    // what NUMERIC affinity makes of the constant, as the comparison does
    switch (sqlite3_value_numeric_type(copy.value)) {
    case SQLITE_INTEGER:
        integer_ = true;
        int_ = sqlite3_value_int64(copy.value);
        kind_ = Kind::Number;
        return;
    case SQLITE_FLOAT:
        real_ = sqlite3_value_double(copy.value);
        if (std::isnan(real_))
            kind_ = Kind::None;
        else
            kind_ = Kind::Number;
        return;
    case SQLITE_NULL:
        kind_ = Kind::None;
        return;
    default:
        belowConstant(); // a number sorts below any text or blob
    }
}

void RawPredicate::belowConstant()
{
    kind_ = op_ == CompareOp::Lt || op_ == CompareOp::Le || op_ == CompareOp::Ne ? Kind::BelowConstant : Kind::None;
}

std::uint8_t RawPredicate::acceptedOrders(CompareOp op)
{
    // bit 0: the field below the constant, bit 1: equal, bit 2: above
    switch (op) {
    case CompareOp::Eq:
        return 2;
    case CompareOp::Ne:
        return 5;
    case CompareOp::Lt:
        return 1;
    case CompareOp::Le:
        return 3;
    case CompareOp::Gt:
        return 4;
    case CompareOp::Ge:
        return 6;
    }
    return 0;
}

bool RawPredicate::takeOtherBound(const RawPredicate& other)
{
    if (kind_ != Kind::DateKey || other.kind_ != Kind::DateKey || field_ != other.field_)
        return false;
    const RawPredicate* low = nullptr;
    const RawPredicate* high = nullptr;
    for (const RawPredicate* p : { static_cast<const RawPredicate*>(this), &other }) {
        if (p->op_ == CompareOp::Ge || p->op_ == CompareOp::Gt)
            low = p;
        else if (p->op_ == CompareOp::Le || p->op_ == CompareOp::Lt)
            high = p;
    }
    if (!low || !high)
        return false;
    // the bounds as the digits of the first and the last day the date may
    // take (the day after or before a bound that is left out is no date
    // itself, but a valid date lies between the digits as it does between
    // the days)
    const std::uint64_t lowest = low->dateDigits_ + (low->op_ == CompareOp::Gt ? 1 : 0);
    const std::uint64_t highest = high->dateDigits_ - (high->op_ == CompareOp::Lt ? 1 : 0);
    kind_ = Kind::DateRange;
    lowestDigits_ = lowest;
    highestDigits_ = highest;
    return true;
}

bool RawPredicate::test(const char* record) const
{
    const char* p = record + field_->offset;
    switch (kind_) {
    case Kind::All:
        return true;
    case Kind::None:
        return false;
    case Kind::TextEqual: {
        const int n = FieldCodec::trimmedLength(p, field_->length);
        const bool equal = n == encoded_.size() && std::memcmp(p, encoded_.constData(), static_cast<size_t>(n)) == 0;
        return (op_ == CompareOp::Eq) == equal;
    }
    case Kind::TextOrder: {
        const int n = FieldCodec::trimmedLength(p, field_->length);
        bool ascii = layout_->asciiIdentity();
        for (int i = 0; i < n && ascii; ++i)
            ascii = static_cast<unsigned char>(p[i]) < 0x80;
        if (ascii)
            return compareResult(compareBytes(p, static_cast<size_t>(n), text_.data(), text_.size()));
        std::string utf8;
        layout_->appendText(p, n, utf8);
        return compareResult(compareBytes(utf8.data(), utf8.size(), text_.data(), text_.size()));
    }
    case Kind::DateKey: {
        // A valid date compares as its eight digits do: what its bytes turn
        // down is turned down without reading the date (anything that is no
        // date is turned down anyway).
        const std::uint64_t digits = bigEndian(p);
        if (!compareResult(digits < dateDigits_ ? -1 : (digits > dateDigits_ ? 1 : 0)))
            return false;
        const int key = DateText::fieldKey(p);
        return key != 0 && compareResult(key < dateKey_ ? -1 : (key > dateKey_ ? 1 : 0));
    }
    case Kind::DateRange: {
        // between the bounds' digits, and a date: a valid date orders as its digits
        const std::uint64_t digits = bigEndian(p);
        return digits >= lowestDigits_ && digits <= highestDigits_ && DateText::fieldKey(p) != 0;
    }
    case Kind::DateText: {
        const int key = DateText::fieldKey(p);
        if (key == 0)
            return false;
        char iso[10];
        DateText::formatIso(key, iso);
        return compareResult(DateText::compare(nullptr, 10, iso, static_cast<int>(text_.size()), text_.data()));
    }
    case Kind::BelowConstant:
        if (field_->type == 'C' || field_->type == 'M')
            return true;
        if (field_->type == 'D')
            return DateText::fieldKey(p) != 0;
        [[fallthrough]];
    case Kind::Number: {
        bool isInt = false;
        std::int64_t i = 0;
        double r = 0;
        if (field_->type == 'L') {
            const int b = FieldCodec::parseLogical(*p);
            if (b < 0)
                return false;
            isInt = true;
            i = b;
        } else {
            if (!FieldCodec::parseNumber(p, field_->length, r) || std::isnan(r))
                return false;
            if (field_->decimals == 0 && std::fabs(r) < 9.2e18 && r == std::floor(r)) {
                isInt = true;
                i = static_cast<std::int64_t>(r);
            }
        }
        if (kind_ == Kind::BelowConstant)
            return true;
        int c;
        if (isInt && integer_)
            c = i < int_ ? -1 : (i > int_ ? 1 : 0);
        else if (isInt)
            c = compareIntReal(i, real_);
        else if (integer_)
            c = -compareIntReal(int_, r);
        else
            c = r < real_ ? -1 : (r > real_ ? 1 : 0);
        return compareResult(c);
    }
    }
    return true;
}

} // namespace kyo::engine::sql
