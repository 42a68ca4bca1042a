#pragma once
// Care-level wording to care-grade wording: 25 search texts, each replaced once (its first
// occurrence, found without regard to letter case) in this order, "3H" before "3" and the
// "Pst." forms before the "St." forms.

#include <string>

namespace kelmora::billing {

std::string adjustCareLevelWording(const std::string& text);

}  // namespace kelmora::billing
