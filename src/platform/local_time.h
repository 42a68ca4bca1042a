#pragma once
// The local date and time of now, as texts the suite stores and the log prints.

#include <ctime>
#include <string>

namespace kelmora::platform {

// Now: the system's clock, or the time KELMORA_FIXED_TIME gives in seconds since 1970 (UTC), so
// that test runs on two systems write the same bytes (the tables keep times of their writes).
std::time_t currentTime();
// Whether KELMORA_FIXED_TIME fixes the clock (a front end warns: it is meant for test runs).
bool clockFixed();

// The local calendar time of `t` (localtime_r, or localtime_s on Windows).
std::tm localCalendarTime(std::time_t t);

// Now, formatted by strftime (for example "%H:%M:%S").
std::string localTimeText(const char* strftimeFormat);
// Today as "dd.MM.yyyy".
std::string todayText();

}  // namespace kelmora::platform
