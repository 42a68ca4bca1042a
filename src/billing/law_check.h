#pragma once
// The billing side of the law. The billing conversion moves a resident-specific position to
// the copy of its old position, whose grade follows the position's care level, not the
// resident: a resident with care level 2 and limited everyday competence (grade 4 after the
// care run) ends up on the grade-3 copy. The conversion keeps that mapping (a specific
// position may be a deliberate arrangement); these functions say where it and the law part:
// the residents whose care level is not converted yet, the grade each resident holds on the
// key date, and the billing "Prüfliste".

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "billing/service_type_list.h"
#include "care/care_facts.h"
#include "care/stay_cache.h"
#include "core/result.h"
#include "data/session.h"

namespace kelmora::billing {

// The grade ("G1".."G5") each resident holds on the key day, for residents who hold one.
std::unordered_map<std::int64_t, std::string> gradesOnKeyDay(const care::CareFacts& facts,
                                                             std::int32_t keyDay);

// The line a billing run writes once at its start when active residents present on the key
// date still hold a care level there (the care run has not been done); "" when none does.
Result<std::string> careRunPendingLine(data::Session& session, const std::string& clientDir,
                                       const std::string& keyDate, const care::CareFacts& facts,
                                       care::StayCache& stays);

// The warning a billing run writes for a resident-specific position moved to a copy whose
// grade is not the resident's.
std::string gradeMismatchLine(const std::string& resident, const std::string& copyKbz,
                              const std::string& copyGrade, const std::string& residentGrade);

// The billing "Prüfliste" for the service types marked in `list`, copied with `prefix`:
// resident-specific positions whose copy's grade differs from the resident's grade (held on
// the key date, or the one the care run will propose), copied care positions whose new price
// differs from the amount of § 43 SGB XI for 2017, and residents with limited everyday
// competence whose care level is not converted yet. Writes nothing.
Result<std::vector<std::string>> billingLawCheckLines(
    data::Session& session, const std::string& clientDir, const std::string& client,
    const std::string& keyDate, const ServiceTypeList& list, const std::string& prefix);

}  // namespace kelmora::billing
