/*
 * Formats money amounts and byte sizes as German texts, with dots between thousands and a comma
 * before the decimals.
 */
#include "core/german_number.h"

#include <cmath>
#include <cstdint>

namespace kelmora {

std::string germanAmount(double amount) {
    const bool negative = amount < 0;
    // Works in whole cents of the absolute value. For example, -1064.5 gives 106450 cents, so the
    // whole part is "1.064" and the rest is 50.
    const auto cents = static_cast<std::int64_t>(std::llround(std::fabs(amount) * 100));
    std::string whole = std::to_string(cents / 100);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ".");
    const std::int64_t rest = cents % 100;
    // The minus sign is added only for nonzero cents, so -0.004 prints as "0,00 €".
    return std::string(negative && cents != 0 ? "-" : "") + whole + "," + (rest < 10 ? "0" : "") +
           std::to_string(rest) + " €";
}

namespace {

std::string tenthsOfMegabytes(std::uint64_t tenths) {
    std::string whole = std::to_string(tenths / 10);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), ".");
    return whole + "," + std::to_string(tenths % 10) + " MB";
}

}  // namespace

std::string megabytesUp(std::uint64_t bytes) {
    // Rounds tenths of MB up: 1 byte gives 1 tenth, printed as "0,1 MB".
    const std::uint64_t tenths = (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024);
    return tenthsOfMegabytes(tenths);
}

std::string megabytesDown(std::uint64_t bytes) {
    // Rounds down instead: 1 byte prints as "0,0 MB".
    return tenthsOfMegabytes(bytes * 10 / (1024 * 1024));
}

}  // namespace kelmora
