#pragma once
// The check against the law: the statutory transition of §140 SGB XI (as of 2017) beside the
// conversion's own mapping. Care level I, II, III become grade 2, 3, 4, or 3, 4, 5 with
// limited everyday competence (EAK); III with hardship becomes 5; no level with EAK becomes
// 2; no level without EAK gives no grade; the status on 31.12.2016 counts. The conversion
// keeps its mapping; these rules only point at residents to look at.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmora::care {

// The grade the law gives ("G1".."G5"), or "" for none. `level` as the overview shows it
// ("0".."3H", "unbest.").
std::string gradeByLaw(const std::string& level, bool eak);

// One care-level record of a resident.
struct LevelRecord {
    std::string level;  // PSTUFE
    std::optional<std::int32_t> von, bis;
};

// What a resident of the overview should be looked at for: the law's grade differs from the
// proposal, a level that began after 31.12.2016 but before the key date, several levels valid
// on the key date, a level that begins after the key date and stays valid beside the new
// grade. One German sentence per finding.
std::vector<std::string> lawHints(const std::string& level, bool eak, const std::string& proposed,
                                  const std::vector<LevelRecord>& records, std::int32_t keyDay);

}  // namespace kelmora::care
