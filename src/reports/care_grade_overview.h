#pragma once
// The care-grade overview printed from the resident overview page, before the conversion:
// the residents of the overview grid with care level, EAK flag and the grade as the grid
// holds it (the proposal or the user's choice), grouped by station and code, either one line
// per resident ("detailliert") or one line per station, code and EAK flag with the number of
// residents ("komprimiert"), and two boxes of totals at the end (per care level, per care
// grade), each adding up to the lines.

#include <map>
#include <optional>
#include <string>

#include "app/care_overview.h"
#include "core/feedback.h"
#include "core/result.h"
#include "data/mem_table.h"
#include "data/session.h"
#include "reports/report_model.h"

namespace kelmora::reports {

enum class OverviewMode { Compressed, Detailed };

// The counts of the last filling; every filling starts them at 0.
struct CareGradeTotals {
    int eak = 0;
    int levelUndetermined = 0, level0 = 0, level1 = 0, level2 = 0, level3 = 0, level3H = 0;
    int gradeUndetermined = 0, grade1 = 0, grade2 = 0, grade3 = 0, grade4 = 0, grade5 = 0;
    // Stored values the mapping does not know ("PS3h", "PS(leer)"), each counted on its own.
    std::map<std::string, int> otherLevels;

    int levelSum() const {
        int others = 0;
        for (const auto& [code, n] : otherLevels) others += n;
        return levelUndetermined + level0 + level1 + level2 + level3 + level3H + others;
    }
    int gradeSum() const { return gradeUndetermined + grade1 + grade2 + grade3 + grade4 + grade5; }
};

// Shown instead of the report when the resident overview is empty.
extern const char* const kOverviewAlreadyConverted;

class CareGradeOverview {
  public:
    // `overview` is loaded: its list decides whether the report may be
    // called, and its care-level lookup and stays answer for every resident. keyDate:
    // "dd.MM.yyyy"; client: the client number as typed.
    CareGradeOverview(data::Session& session, app::CareOverview& overview, std::string clientDir,
                      std::string client, std::string keyDate);

    // Builds the report as its print-menu entry does. Nothing (and no report) when the
    // resident overview is empty or a table is missing: the user has been told through
    // `feedback`. An engine error comes back as the status.
    Result<std::optional<Report>> build(OverviewMode mode, Feedback& feedback);

    static std::string reportTitle(OverviewMode mode, const std::string& client);

    const CareGradeTotals& totals() const { return totals_; }
    // One line per listed resident, in the order "Station; PStufe; Name".
    data::MemTable& residentLines() { return residents_; }
    // Compressed mode: one line per station, code and EAK flag, in the order "Station; PStufe".
    data::MemTable& countLines() { return counts_; }

  private:
    Status fillResidentLines();
    Status fillCountLines();
    // The display code of a grid's level: "PS2", "unbest.", "PS3h", "PS(leer)".
    static std::string levelCodeOf(const std::string& level);
    // Raises the counters of a listed resident's level and grid grade.
    void count(const std::string& level, const std::string& grade, bool eak);
    Report bands(OverviewMode mode);

    data::Session& session_;
    app::CareOverview& overview_;
    std::string clientDir_, client_, keyDate_;
    CareGradeTotals totals_;
    data::MemTable residents_{"ResidentLines"};
    data::MemTable counts_{"CountLines"};
};

}  // namespace kelmora::reports
