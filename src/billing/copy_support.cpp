/*
 * Builds filter expressions that match a field's value, collects the rows holding a value by
 * applying one such filter per field, and copies records by field position between cursors and
 * in-memory tables. `rowsWithValue` relies on `equalsFilter` for each field and ends with the
 * cursor's filter off. `appendCopyWithoutFirstField` takes the vector `currentValues` produces.
 * `refill` keeps an in-memory table's definitions when the source layout still matches, and
 * rebuilds them otherwise.
 */
#include "billing/copy_support.h"

#include <algorithm>

namespace kelmora::billing {

using paradox::Value;

// Only Alpha fields are quoted. An unknown field (index -1) or any other type gets the value bare.
// Embedded quotes are doubled, so a'b becomes 'a''b'.
std::string equalsFilter(const data::Cursor& table, const std::string& field,
                         const std::string& value) {
    const int f = table.fieldIndex(field);
    const bool text =
        f >= 0 && table.fieldDefs()[static_cast<std::size_t>(f)].type == paradox::FieldType::Alpha;
    if (!text) return field + "=" + value;
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return field + "=" + quoted + "'";
}

Result<std::vector<int>> rowsWithValue(data::Cursor& table, const std::vector<std::string>& fields,
                                       const std::string& value) {
    std::vector<int> rows;
    if (value.empty()) {
        // A blank value is not a filter literal: every row is a candidate.
        table.setFiltered(false);
        for (table.first(); !table.eof(); table.next()) rows.push_back(table.bookmark().row);
        return rows;
    }
    // A row that matches several fields is collected once per field. Sorting and `unique` then
    // leave each row once, in ascending order: fields yielding {7,3} and {3} give {3,7}.
    for (const auto& field : fields) {
        KELMORA_RETURN_IF_ERROR(table.setFilter(equalsFilter(table, field, value)));
        table.setFiltered(true);
        for (table.first(); !table.eof(); table.next()) rows.push_back(table.bookmark().row);
    }
    table.setFiltered(false);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<Value> currentValues(const data::MemTable& table) {
    std::vector<Value> out;
    for (int f = 0; f < static_cast<int>(table.fields().size()); ++f)
        out.push_back(table.at(table.position(), f));
    return out;
}

Status appendCopyWithoutFirstField(data::Cursor& target, const std::vector<Value>& values) {
    target.append();
    // Only as many fields as both sides have are copied. Surplus values are dropped, and target
    // fields beyond them keep what `append` gave them.
    const std::size_t n = std::min(values.size(), target.fieldDefs().size());
    for (std::size_t i = 1; i < n; ++i)
        KELMORA_RETURN_IF_ERROR(target.setAt(static_cast<int>(i), values[i]));
    return Status::ok();
}

Status appendToMemory(data::MemTable& memory, const data::Cursor& table) {
    KELMORA_ASSIGN_OR_RETURN(auto values, table.values());
    memory.append();
    KELMORA_RETURN_IF_ERROR(memory.copyRecord(values));
    return memory.post();
}

Status refill(data::MemTable& memory, const data::Cursor& table,
              const std::vector<std::pair<std::string, paradox::FieldType>>& extra) {
    // For an unchanged layout, the stored widths must equal the source sizes for Alpha fields and
    // 0 for other types. Extra fields are compared by name and type only.
    memory.close();
    // The steps refill per resident from the same table: an unchanged layout is kept.
    const auto& defs = table.fieldDefs();
    const auto& have = memory.fields();
    bool same = have.size() == defs.size() + extra.size();
    for (std::size_t i = 0; same && i < defs.size(); ++i)
        same = have[i].name == defs[i].name && have[i].type == defs[i].type &&
               have[i].width == (defs[i].type == paradox::FieldType::Alpha ? defs[i].size : 0);
    for (std::size_t i = 0; same && i < extra.size(); ++i)
        same = have[defs.size() + i].name == extra[i].first &&
               have[defs.size() + i].type == extra[i].second;
    if (same) return memory.open();
    memory.clearDefinitions();
    memory.addFields(table.fieldDefs());
    // Rebuilt extra fields get width 1 when they are Alpha and 0 otherwise.
    for (const auto& [name, type] : extra)
        memory.addField(name, type, type == paradox::FieldType::Alpha ? 1 : 0);
    return memory.open();
}

}  // namespace kelmora::billing
