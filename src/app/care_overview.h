#pragma once
// The resident overview of the care-level conversion as the user sees and edits it: the
// in-memory table MT1 (one row per listed resident, in the order station short name, resident
// short name), the selection menu, the marks and chosen grades, and what a row shows beyond
// its cells (red and bold without a valid level, a hint). The rules and the run are
// care::CareLevelConversion's; this class hands them the rows as choices. The wizard, the
// command line, the preview and the reports share it.

#include <cstdint>
#include <string>
#include <vector>

#include "care/care_conversion.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "core/result.h"
#include "data/mem_table.h"
#include "data/session.h"

namespace kelmora::app {

class CareOverview {
  public:
    // keyDate: "dd.MM.yyyy".
    CareOverview(data::Session& session, std::string clientDir, std::string keyDate);

    // The rules behind the overview: level queries, stays, checks (for reports and the run).
    care::CareLevelConversion& conversion() { return conversion_; }

    // Lists the client's residents into MT1, each marked when it has a proposed grade. A
    // missing table leaves its part blank; without residents the overview is empty.
    Status load();
    data::MemTable& table() { return table_; }
    const data::MemTable& table() const { return table_; }

    // Selection menu. Marks follow grades: a row without a grade (no valid care level, or a
    // stored value the mapping does not know, and no grade chosen) is never marked.
    void selectAll();
    void selectNone();
    void invertSelection();
    // The user's edits of one row (position in the overview's order). Marking a row without
    // a grade is refused (false, nothing changes); choosing a grade (only "G1".."G5") for a
    // row that had none marks it.
    bool setMarked(int position, bool marked);
    bool chooseGrade(int position, const std::string& grade);
    // The residents the run will give a grade: marked rows with a grade not converted yet.
    int residentsToConvert() const;
    // Rows without a valid care level on the key date ("unbest.", a value the mapping does not
    // know, a blank level) are drawn in red and bold; their hint says why.
    bool rowUndetermined(int position) const;
    // A note for the user on a row as it stands now ("" when there is none): why a row has no
    // valid level, where the law's grade differs from the grade the run will write, doubtful
    // records (see care/law_check.h).
    std::string rowHint(int position) const;

    // The rows as the run and the Prüfliste take them, in the overview's order.
    std::vector<care::ResidentChoice> choices() const;
    Result<std::vector<std::string>> lawCheckLines(const std::string& client) {
        return conversion_.lawCheckLines(client, choices());
    }
    Result<std::vector<bool>> rowsDifferingFromLaw() {
        return conversion_.differingFromLaw(choices());
    }
    Status checkBeforeRun() { return conversion_.checkBeforeRun(); }
    // Runs the conversion over the rows (see care::CareLevelConversion::run).
    Result<int> run(LineLog& log, Feedback& feedback, const std::string& today) {
        return conversion_.run(choices(), log, feedback, today);
    }

  private:
    std::string cell(int position, int field) const;

    care::CareLevelConversion conversion_;
    data::MemTable table_{"MT1"};
    // Field numbers of MT1, fixed by the constructor.
    int resident_ = 0, level_ = 0, grade_ = 0, marked_ = 0, proposed_ = 0;
};

// The rows of an overview (MT1, as CareOverview builds it) as the run and the Prüfliste take
// them, in the overview's order.
std::vector<care::ResidentChoice> overviewChoices(const data::MemTable& mt1);

// The fields of MT1 in the order the command line lists them.
const std::vector<std::string>& overviewListFields();

}  // namespace kelmora::app
