#pragma once
// The filter language of table cursors: conditions joined by "and" (any letter case), each
// a bare logical field (true), "not" and a logical field, or field, operator (=, <>, <, >,
// <=, >=) and a literal (a number, or text or a date in single quotes, '' for a quote).
// Literals are converted to the field's type once, so dates compare as dates. A blank field
// satisfies no comparison; a blank logical field counts as false.

#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/field_type.h"
#include "paradox/value.h"

namespace kelmora::data {

struct FilterCondition {
    enum class Kind { IsTrue, IsNotTrue, Compare };
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    Kind kind = Kind::Compare;
    int field = -1;
    Op op = Op::Eq;
    paradox::Value literal;
};

struct Filter {
    std::vector<FilterCondition> conditions;  // all must hold
};

// Parses `text` against the fields of a table (names matched without regard to case).
Result<Filter> parseFilter(const std::string& text, const std::vector<paradox::FieldDef>& fields);

bool conditionHolds(const FilterCondition& c, const paradox::Value& v);

}  // namespace kelmora::data
