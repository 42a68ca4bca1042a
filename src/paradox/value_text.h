#pragma once
// Plain-text forms of values, as `kelmora-cli dump` prints them: dates YYYY-MM-DD, times
// HH:MM:SS, numbers as the shortest decimal text that reads back to the same value.

#include <string>

#include "paradox/field_type.h"
#include "paradox/value.h"

namespace kelmora::paradox {

std::string formatDate(Date d);
std::string formatTime(Time t);
std::string formatTimestamp(Timestamp t);
std::string formatNumber(double d);
// The dump form of a field's value (blank: empty text).
std::string dumpText(const FieldDef& field, const Value& value);

}  // namespace kelmora::paradox
