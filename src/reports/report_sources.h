#pragma once
// What both resident overviews read for one resident, and the test of the tables they need.

#include <string>
#include <utility>
#include <vector>

#include "care/care_conversion.h"
#include "core/feedback.h"
#include "data/cursor.h"
#include "data/mem_table.h"
#include "data/session.h"

namespace kelmora::reports {

// Warns "Die Datei <role> wurde nicht gefunden. Abbruch." for every file missing from the
// client directory, in the order given; true when all are there.
bool checkTablesPresent(platform::FileSystem& fs, const std::string& clientDir,
                        const std::vector<std::pair<const char*, const char*>>& fileAndRole,
                        Feedback& feedback);

// The stays are loaded once per load of the overview; a client without active residents
// leaves them unloaded, and the reports still need them.
Status ensureStaysLoaded(care::CareLevelConversion& conversion, data::Session& session,
                         const std::string& clientDir);

// The care level of the master's current resident on the day: "0".."3H", "PG1".."PG5" or
// "unbest.". Without a care-level table nobody has a level, so the answer is "unbest." too.
std::string careLevelCode(care::CareLevelConversion& conversion, const data::Cursor& master,
                          const std::string& day);

// Check2 of the resident's first record in the second master part (in its current order).
bool eakFlag(data::Cursor& master2, const std::string& resident);

// Opens `lines` empty as the resident lines of an overview: INTNR, BNR, Name, Vorname,
// GebDat, PStufe, Station, then `extra`, in the order "Station; PStufe; Name".
Status openResidentLines(data::MemTable& lines,
                         const std::vector<std::pair<const char*, paradox::FieldType>>& extra);

// Starts a line for the master's current resident with BNR, Name, Vorname and GebDat.
Status beginResidentLine(data::MemTable& lines, const data::Cursor& master,
                         const std::string& resident);

// KBZ of the first station whose INR is `station`; empty for a blank or unknown number.
std::string stationName(data::Cursor& stations, const std::string& station);

}  // namespace kelmora::reports
