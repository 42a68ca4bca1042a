#pragma once
// The local date and time of now, as texts the suite stores and the log prints.

#include <ctime>
#include <string>

namespace kelmora {

// The local calendar time of `t` (localtime_r, or localtime_s on Windows).
std::tm localCalendarTime(std::time_t t);

// Now, formatted by strftime (for example "%H:%M:%S").
std::string localTimeText(const char* strftimeFormat);
// Today as "dd.MM.yyyy".
std::string todayText();

}  // namespace kelmora
