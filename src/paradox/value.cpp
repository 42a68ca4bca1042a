/*
 * Converts between proleptic Gregorian dates and the engine's day numbers by way of days since
 * 1970, counting in 400-year eras of 146097 days and in years that begin on March 1, so that a
 * leap day falls last.
 */
#include "paradox/value.h"

namespace kelmora::paradox {

// Days from civil (H. Hinnant's algorithm), shifted so that 0001-01-01 is day 1.
std::int32_t dayNumber(int year, int month, int day) {
    // With years counted from March, January and February belong to the year before.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719163 is the day number of 1970-01-01. For example, 1970-01-01 gives era 4 and doe 135080,
    // which is 0 days from 1970 and so day 719163.
    const std::int64_t daysFrom1970 = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return static_cast<std::int32_t>(daysFrom1970 + 719163);
}

void civilFromDayNumber(std::int32_t dayNo, int& year, int& month, int& day) {
    // z counts days from 0000-03-01. Subtracting 146096 first makes the division round down for
    // negative z.
    const std::int64_t z = static_cast<std::int64_t>(dayNo) - 719163 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Months 10 and 11 of the March-based year are January and February, which belong to the next
    // civil year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace kelmora::paradox
