#include "core/local_time.h"

#include <ctime>

namespace kelmora {

std::string localTimeText(const char* strftimeFormat) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, strftimeFormat, &tm);
    return std::string(buf, n);
}

std::string todayText() {
    return localTimeText("%d.%m.%Y");
}

}  // namespace kelmora
