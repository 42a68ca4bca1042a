/*
 * Returns the current time and local calendar text. When the KELMORA_FIXED_TIME environment
 * variable holds a whole, non-negative number of seconds, the clock is pinned to that value. Every
 * call reads the variable again, so changing it takes effect at once.
 */
#include "platform/local_time.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace kelmora::platform {

namespace {

// The seconds KELMORA_FIXED_TIME gives, or -1.
long long fixedSeconds() {
    const char* fixed = std::getenv("KELMORA_FIXED_TIME");
    if (!fixed) return -1;
    long long seconds = 0;
    const char* end = fixed + std::strlen(fixed);
    const auto [at, error] = std::from_chars(fixed, end, seconds);
    // Trailing text, overflow or a negative number yields -1, just as an unset variable does; e.g.
    // "12x" gives -1.
    return error == std::errc() && at == end && seconds >= 0 ? seconds : -1;
}

}  // namespace

std::time_t currentTime() {
    const long long fixed = fixedSeconds();
    return fixed >= 0 ? static_cast<std::time_t>(fixed) : std::time(nullptr);
}

bool clockFixed() {
    return fixedSeconds() >= 0;
}

std::tm localCalendarTime(std::time_t t) {
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

std::string localTimeText(const char* strftimeFormat) {
    const std::tm tm = localCalendarTime(currentTime());
    char buf[64];
    // strftime returns 0 when the text does not fit in 64 bytes, so the result is then empty.
    const std::size_t n = std::strftime(buf, sizeof buf, strftimeFormat, &tm);
    return std::string(buf, n);
}

std::string todayText() {
    return localTimeText("%d.%m.%Y");
}

}  // namespace kelmora::platform
