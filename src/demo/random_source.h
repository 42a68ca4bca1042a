#pragma once
// The demo suite's random source and its dates: a small generator whose numbers depend on
// the seed only (the same suite on every machine), day numbers, and the values the writer
// puts into the tables. Included by the demo generator only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "paradox/table.h"

namespace kelmora::demo::detail {

using paradox::Value;
using Day = std::int32_t;  // day number; 0 stands for a blank date

// ------------------------------------------------------------------ randomness
// splitmix64: tiny, fast and identical on every platform and standard library, so the
// same seed gives the same suite everywhere.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

  private:
    std::uint64_t state_;
};

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    Rng r(a ^ (b * 0xD1B54A32D192ED03ull));
    r.next();
    return r.next();
}

inline std::uint64_t textHash(const std::string& s) {  // FNV-1a
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
    return h;
}

// ------------------------------------------------------------------ dates

inline Day day(int d, int m, int y) {
    return kelmora::dayNumber(y, m, d);
}
inline const Day kKeyDate = day(1, 1, 2017);
inline const Day kOpenEnd = day(31, 12, 3000);

inline Value dateValue(Day d) {
    return d == 0 ? Value() : Value(paradox::Date{d});
}
inline Value timeValue(int hour, int minute) {
    return Value(paradox::Time{(hour * 3600 + minute * 60) * 1000});
}
inline Value textValue(const std::string& s) {
    return s.empty() ? Value() : Value(s);
}

}  // namespace kelmora::demo::detail
