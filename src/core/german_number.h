#pragma once
// Amounts as a German reader expects them: "1.262,00 €".

#include <cstdint>
#include <string>

namespace kelmora {

// Two decimals, "." between thousands, "," before the cents, then " €"; "-1.064,50 €".
std::string germanAmount(double amount);

// Bytes as megabytes with one decimal and a comma, "37,3 MB": rounded up for what is needed
// and down for what is free, so that a refusal's numbers never contradict it.
std::string megabytesUp(std::uint64_t bytes);
std::string megabytesDown(std::uint64_t bytes);

}  // namespace kelmora
