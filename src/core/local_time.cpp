/*
 * Reads the current local time through the reentrant localtime variants and formats it with
 * strftime. todayText gives dates such as "05.03.2017".
 */
#include "core/local_time.h"

#include <ctime>

namespace kelmora {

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
    const std::tm tm = localCalendarTime(std::time(nullptr));
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, strftimeFormat, &tm);
    // If the text does not fit in 64 bytes, strftime returns 0 and the result is empty.
    return std::string(buf, n);
}

std::string todayText() {
    return localTimeText("%d.%m.%Y");
}

}  // namespace kelmora
