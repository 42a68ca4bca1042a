#pragma once
// The tables the billing run reads and writes, with every field it uses by name: checked
// before the run writes anything (see data::checkTableNeeds).

#include <vector>

#include "data/table_needs.h"

namespace kelmora::billing {

// calendarServiceTypes: whether a marked service type counts calendar days (KALPOS); only
// then are residents and stays written.
std::vector<data::TableNeed> billingRunNeeds(bool calendarServiceTypes);

}  // namespace kelmora::billing
