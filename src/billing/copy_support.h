#pragma once
// Small helpers the copy steps share: filters on a field's value whatever its type, record
// copies by position, and the validity test of dated records.

#include <string>
#include <vector>

#include "core/result.h"
#include "data/cursor.h"
#include "data/mem_table.h"

namespace kelmora::billing {

// A filter "FIELD=value" that quotes the value for text fields.
std::string equalsFilter(const data::Cursor& table, const std::string& field,
                         const std::string& value);
// The rows (ascending, i.e. in table order) whose value in any of `fields` equals `value`,
// found through the table's value maps instead of a walk; for a blank value, every row.
// Callers check each row themselves. Uses the cursor's filter and leaves it switched off.
Result<std::vector<int>> rowsWithValue(data::Cursor& table, const std::vector<std::string>& fields,
                                       const std::string& value);
// The values of the current row of an in-memory table.
std::vector<paradox::Value> currentValues(const data::MemTable& table);
// Starts an append on `target` and copies `values` by position, the first field left to the
// table (it numbers the record itself).
Status appendCopyWithoutFirstField(data::Cursor& target, const std::vector<paradox::Value>& values);
// Appends a row to `memory` holding a copy of the current record of `table`.
Status appendToMemory(data::MemTable& memory, const data::Cursor& table);
// Gives `memory` the field list of `table` (plus extra fields) and opens it empty.
Status refill(data::MemTable& memory, const data::Cursor& table,
              const std::vector<std::pair<std::string, paradox::FieldType>>& extra = {});

}  // namespace kelmora::billing
