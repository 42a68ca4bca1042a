#pragma once
// What the suite holds of the residents' care: every care-level record and the EAK flag per
// resident (internal number), read once from the care-level table and the second resident
// table. A missing table leaves its map empty. The law checks of both conversions read it.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "care/law_check.h"
#include "core/result.h"
#include "data/cursor.h"
#include "data/session.h"

namespace kelmora::care {

struct CareFacts {
    std::unordered_map<std::int64_t, std::vector<LevelRecord>> levels;  // in key order
    std::unordered_map<std::int64_t, EakFlag> eak;  // the first record of a resident counts

    const std::vector<LevelRecord>& levelsOf(std::int64_t resident) const;
    EakFlag eakOf(std::int64_t resident) const;  // Unrecorded without a record
};

// Reads from cursors already open on the tables (either may be null: table missing). Leaves
// the cursors unfiltered.
Result<CareFacts> readCareFacts(data::Cursor* careLevels, data::Cursor* residents2);
// Opens the tables of the client directory itself.
Result<CareFacts> readCareFacts(data::Session& session, const std::string& clientDir);

}  // namespace kelmora::care
