#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <variant>

namespace kyo::engine {

// One field value as the table objects hand it out: null, text, integer,
// floating point, date or logical.
class Value {
public:
    Value() = default;
    Value(const QString& text) : v_(text) {}
    Value(const char* text) : v_(QString::fromUtf8(text)) {}
    Value(int number) : v_(std::int64_t{number}) {}
    Value(std::int64_t number) : v_(number) {}
    Value(double number) : v_(number) {}
    Value(QDate date) : v_(date.isValid() ? Storage(date) : Storage()) {}
    Value(bool flag) : v_(flag) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isText() const { return std::holds_alternative<QString>(v_); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isFloat() const { return std::holds_alternative<double>(v_); }
    bool isNumber() const { return isInt() || isFloat(); }
    bool isDate() const { return std::holds_alternative<QDate>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }

    // Conversions are lenient, as a desktop database's field accessors are:
    // null reads as "", 0, an invalid date or false.
    QString toString() const;
    std::int64_t toInt() const;
    double toDouble() const;
    QDate toDate() const;
    bool toBool() const;

    bool operator==(const Value& other) const { return v_ == other.v_; }

private:
    using Storage = std::variant<std::monostate, QString, std::int64_t, double, QDate, bool>;
    Storage v_;
};

} // namespace kyo::engine
