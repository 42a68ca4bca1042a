#pragma once
// The overview of care levels or grades by station: every resident present on the key date
// with entry date and room, grouped by station and code, and per station a box of counts per
// care grade and, for key dates before the change-over on 01.01.2017, per care level. It
// shows whatever the care-level table holds on the key date, before or after the conversion.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "care/care_conversion.h"
#include "core/feedback.h"
#include "core/result.h"
#include "data/mem_table.h"
#include "data/session.h"
#include "reports/report_model.h"

namespace kelmora::reports {

// The counts of one station's footer.
struct StationCounts {
    std::string station;  // the short name
    int level0 = 0, level1 = 0, level2 = 0, level3 = 0, level3H = 0, levelNone = 0, levelSum = 0;
    int grade1 = 0, grade2 = 0, grade3 = 0, grade4 = 0, grade5 = 0, gradeNone = 0, gradeSum = 0;
    // Stored values that are neither a level nor a grade ("3h"), each under its own value;
    // they have no grade either.
    std::map<std::string, int> otherLevels;
};

class StationOverview {
  public:
    // `conversion` has loaded its overview, so its care-level lookup and stays answer.
    StationOverview(data::Session& session, care::CareLevelConversion& conversion,
                    std::string clientDir, std::string client, std::string keyDate);

    // Builds the report as its print-menu entry does. Nothing when a table is missing (the
    // user has been warned through `feedback`); an engine error comes back as the status.
    Result<std::optional<Report>> build(Feedback& feedback);

    static std::string reportTitle(const std::string& client);

    // One line per listed resident, in the order "Station; PStufe; Name".
    data::MemTable& residentLines() { return residents_; }
    // The station footers of the last build, in print order.
    const std::vector<StationCounts>& stationCounts() const { return counts_; }

  private:
    Status fillResidentLines(data::Cursor& master, data::Cursor& stations);
    Report bands();

    data::Session& session_;
    care::CareLevelConversion& conversion_;
    std::string clientDir_, client_, keyDate_;
    data::MemTable residents_{"ResidentLines"};
    std::vector<StationCounts> counts_;
};

}  // namespace kelmora::reports
