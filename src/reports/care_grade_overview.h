#pragma once
// The care-grade overview printed from the resident overview page, before the conversion:
// every resident present on the key date with care level, EAK flag and the proposed care
// grade, grouped by station and code, either one line per resident ("detailliert") or one
// line per station, code and EAK flag with the number of residents ("komprimiert"), and two
// boxes of totals at the end (per care level, per care grade).

#include <optional>
#include <string>

#include "care/care_conversion.h"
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

    int levelSum() const { return levelUndetermined + level0 + level1 + level2 + level3 + level3H; }
    int gradeSum() const { return gradeUndetermined + grade1 + grade2 + grade3 + grade4 + grade5; }
};

// Shown instead of the report when the resident overview is empty.
extern const char* const kOverviewAlreadyConverted;

class CareGradeOverview {
  public:
    // `conversion` has loaded its overview: its list decides whether the report may be
    // called, and its care-level lookup and stays answer for every resident. keyDate:
    // "dd.MM.yyyy"; client: the client number as typed.
    CareGradeOverview(data::Session& session, care::CareLevelConversion& conversion,
                      std::string clientDir, std::string client, std::string keyDate);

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
    Status fillResidentLines(data::Cursor& master, data::Cursor& master2, data::Cursor& stations);
    Status fillCountLines();
    // Raises the counters of a listed resident's code and returns the proposed grade ("PG4",
    // "unbest.", or empty for a resident who holds a grade already or has an unknown code).
    std::string countAndPropose(const std::string& code, bool eak);
    Report bands(OverviewMode mode);

    data::Session& session_;
    care::CareLevelConversion& conversion_;
    std::string clientDir_, client_, keyDate_;
    CareGradeTotals totals_;
    data::MemTable residents_{"ResidentLines"};
    data::MemTable counts_{"CountLines"};
};

}  // namespace kelmora::reports
