#pragma once
// How field values read and write as text, integer, logical, float and date in the
// conversions: blank reads as "", 0 or false; dates as "dd.MM.yyyy"; text written into a
// date, number or logical field is parsed (German date, decimal comma or point).

#include <cstdint>
#include <string>

#include "core/result.h"
#include "paradox/field_type.h"
#include "paradox/value.h"

namespace kelmora::data {

std::string valueAsText(const paradox::Value& v);
std::int64_t valueAsInteger(const paradox::Value& v);
bool valueAsBool(const paradox::Value& v);
double valueAsFloat(const paradox::Value& v);

// The value to store in a field of `type` for the given text ("" = blank).
Result<paradox::Value> valueFromText(paradox::FieldType type, const std::string& text);
// Converts a value of another kind (integer into a text field, text into a date field...)
// to the kind the field stores.
Result<paradox::Value> coerceValue(paradox::FieldType type, const paradox::Value& v);

// A canonical key for equality lookups: equal keys <=> equal values of the same field.
std::string lookupKey(const paradox::Value& v);

}  // namespace kelmora::data
