// Day numbers of the proleptic Gregorian calendar, as the tables store dates.

#include <gtest/gtest.h>

#include <cstdint>

#include "core/calendar.h"

namespace kelmora {
namespace {

// Each date is converted both ways. Day 1 is 1 January of year 1, and year 0 exists, ending on day
// 0. Year 0 is a leap year, so 1 January of year 0 is day -365, and 31 December of year -1 is day
// -366.
TEST(DayNumbers, KnownDates) {
    struct Known {
        int y, m, d;
        std::int32_t day;
    };
    const std::vector<Known> cases = {
        {1, 1, 1, 1},         {1, 12, 31, 365},      {100, 1, 1, 36160},   {1970, 1, 1, 719163},
        {1996, 5, 4, 728783}, {2000, 2, 29, 730179}, {2000, 3, 1, 730180}, {9999, 12, 31, 3652059},
        {0, 12, 31, 0},       {0, 1, 1, -365},       {-1, 12, 31, -366},   {-400, 1, 1, -146462},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(dayNumber(c.y, c.m, c.d), c.day);
        // Starting at zero means a conversion that leaves any part unset fails the check.
        int y = 0, m = 0, d = 0;
        civilFromDayNumber(c.day, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

// Walks every day from 801 BC to AD 2400 and checks each against a plain calendar.
TEST(DayNumbers, EveryDayFollowsTheGregorianCalendar) {
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    auto daysIn = [&](int y, int m) {
        static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && leap(y) ? 29 : len[m - 1];
    };
    // Only the starting day comes from dayNumber. After that the day number is advanced by one
    // while the date is advanced by the plain calendar, so every day is checked in both
    // directions.
    int y = -800, m = 1, d = 1;
    std::int32_t day = dayNumber(y, m, d);
    int failures = 0;
    // Stops after five failures so that one systematic error does not flood the output.
    while (y <= 2400 && failures < 5) {
        int cy = 0, cm = 0, cd = 0;
        civilFromDayNumber(day, cy, cm, cd);
        if (cy != y || cm != m || cd != d || dayNumber(y, m, d) != day) {
            ADD_FAILURE() << "day " << day << ": expected " << y << "-" << m << "-" << d << ", got "
                          << cy << "-" << cm << "-" << cd << ", back " << dayNumber(y, m, d);
            ++failures;
        }
        ++day;
        // Advances the date by one day, rolling over the month and then the year.
        if (++d > daysIn(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
}

}  // namespace
}  // namespace kelmora
