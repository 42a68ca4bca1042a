#pragma once
// The local date and time of now, as texts the suite stores and the log prints.

#include <string>

namespace kelmora {

// Now, formatted by strftime (for example "%H:%M:%S").
std::string localTimeText(const char* strftimeFormat);
// Today as "dd.MM.yyyy".
std::string todayText();

}  // namespace kelmora
