#pragma once
// The order of field values in sorted views: blank first, numbers and dates by value, texts
// without regard to letter case and accents (ties by the exact text), as the suite's
// language driver orders them.

#include "paradox/value.h"

namespace kelmora::data {

int compareForOrder(const paradox::Value& a, const paradox::Value& b);
// Texts as the order compares them: lower case, German umlauts and ß folded to base letters.
std::string foldedText(const std::string& utf8);

}  // namespace kelmora::data
