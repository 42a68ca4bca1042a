#pragma once
// One field value as the engine hands it out: blank, or a value of the kind the field type
// stores. Dates are day numbers (0001-01-01 = 1), times milliseconds since midnight,
// timestamps day number * 86,400,000 + milliseconds.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/calendar.h"
#include "paradox/field_type.h"  // before the Bytes alias below, which its enumerator would shadow

namespace kelmora::paradox {

struct Date {
    std::int32_t day = 0;
    bool operator==(const Date&) const = default;
};
struct Time {
    std::int32_t ms = 0;
    bool operator==(const Time&) const = default;
};
struct Timestamp {
    double ms = 0;
    bool operator==(const Timestamp&) const = default;
};
// A BCD value as exact decimal text ("-13.123457").
struct Bcd {
    std::string text;
    bool operator==(const Bcd&) const = default;
};
using Bytes = std::vector<std::uint8_t>;

class Value {
  public:
    using Storage = std::variant<std::monostate, std::string, std::int64_t, double, bool, Date,
                                 Time, Timestamp, Bcd, Bytes>;
    Value() = default;
    Value(std::string text) : v_(std::move(text)) {}    // NOLINT
    Value(const char* text) : v_(std::string(text)) {}  // NOLINT
    Value(std::int64_t n) : v_(n) {}                    // NOLINT
    Value(int n) : v_(static_cast<std::int64_t>(n)) {}  // NOLINT
    Value(double d) : v_(d) {}                          // NOLINT
    Value(bool b) : v_(b) {}                            // NOLINT
    Value(Date d) : v_(d) {}                            // NOLINT
    Value(Time t) : v_(t) {}                            // NOLINT
    Value(Timestamp t) : v_(t) {}                       // NOLINT
    Value(Bcd b) : v_(std::move(b)) {}                  // NOLINT
    Value(Bytes b) : v_(std::move(b)) {}                // NOLINT

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(v_);
    }
    template <typename T>
    const T& as() const {
        return std::get<T>(v_);
    }
    const Storage& storage() const { return v_; }
    bool operator==(const Value&) const = default;

  private:
    Storage v_;
};

// Calendar conversions for day numbers (proleptic Gregorian, 0001-01-01 = 1).
using kelmora::civilFromDayNumber;
using kelmora::dayNumber;

}  // namespace kelmora::paradox
