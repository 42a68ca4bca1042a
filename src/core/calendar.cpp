/*
 * Converts between calendar dates and day numbers on which day 1 is 0001-01-01, and between day
 * numbers and "dd.MM.yyyy" texts. Parsing checks the date by turning it into a day number and
 * back.
 */
#include "core/calendar.h"

#include <cstdio>

namespace kelmora {

// Days from civil (H. Hinnant's algorithm), shifted so that 0001-01-01 is day 1.
std::int32_t dayNumber(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before. The leap
    // day then falls at the end of such a year.
    const int y = year - (month <= 2 ? 1 : 0);
    // Floor division, so a negative y still falls into the right 400-year era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // mp runs from 0 for March to 11 for February.
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked check for 1 January of year 1: y=0, mp=10, doy=306, doe=306, daysFrom1970=-719162.
    // Adding 719163 gives day 1.
    const std::int64_t daysFrom1970 = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return static_cast<std::int32_t>(daysFrom1970 + 719163);
}

void civilFromDayNumber(std::int32_t dayNo, int& year, int& month, int& day) {
    // Undoes the final shift of dayNumber, so that z counts days in the March-based era system.
    const std::int64_t z = static_cast<std::int64_t>(dayNo) - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Removes the leap days before dividing by 365, so yoe stays in the range 0..399 within the
    // era.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp 10 and 11 are January and February, which belong to the following calendar year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::optional<std::int32_t> parseGermanDate(std::string_view text) {
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (char c : text) {
        if (c == '.') {
            // A third dot refuses the text.
            if (++part > 2) return std::nullopt;
        } else if (c >= '0' && c <= '9') {
            // Day and month take at most two digits and the year at most four. So "1.1.2017"
            // passes and "001.1.2017" fails.
            if (++digits[part] > (part == 2 ? 4 : 2)) return std::nullopt;
            parts[part] = parts[part] * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    // Requires exactly two dots, a non-empty day and month, and a year of exactly four digits. So
    // "1.1.17" and "1.1." are refused.
    if (part != 2 || !digits[0] || !digits[1] || digits[2] != 4) return std::nullopt;
    const int d = parts[0], m = parts[1], y = parts[2];
    if (m < 1 || m > 12 || d < 1 || y < 1) return std::nullopt;
    const std::int32_t n = dayNumber(y, m, d);
    int y2 = 0, m2 = 0, d2 = 0;
    civilFromDayNumber(n, y2, m2, d2);
    // dayNumber lets too large a day run on into the next month: "31.02.2017" gives the number of
    // 03.03.2017. The round trip therefore does not match.
    if (y2 != y || m2 != m || d2 != d) return std::nullopt;  // 31.02. and the like
    return n;
}

std::string germanDate(std::int32_t dayNo) {
    int y = 0, m = 0, d = 0;
    civilFromDayNumber(dayNo, y, m, d);
    char buf[32];
    // Zero-padded, so day 1 prints as "01.01.0001".
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

}  // namespace kelmora
