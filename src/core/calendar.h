#pragma once
// Day numbers (proleptic Gregorian, 0001-01-01 = day 1, as Paradox stores dates) and the
// German date texts "dd.MM.yyyy" in which dates travel through the program.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelmora {

std::int32_t dayNumber(int year, int month, int day);
void civilFromDayNumber(std::int32_t dayNo, int& year, int& month, int& day);

// "01.01.2017"; also accepts one-digit day and month ("1.1.2017"). nullopt for anything that
// is not a real calendar date.
std::optional<std::int32_t> parseGermanDate(std::string_view text);
std::string germanDate(std::int32_t dayNo);

}  // namespace kelmora
