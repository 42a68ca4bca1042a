#pragma once
// Amounts as a German reader expects them: "1.262,00 €".

#include <string>

namespace kelmora {

// Two decimals, "." between thousands, "," before the cents, then " €"; "-1.064,50 €".
std::string germanAmount(double amount);

}  // namespace kelmora
