#pragma once
// The residents' care-level conversion of one client: the resident overview (who is listed,
// with which care level, EAK flag, proposed grade and mark), the selection operations a user
// applies to it, and the run that closes each marked resident's care level the day before
// the key date and writes the care grade from the key date on.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "care/stay_cache.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "core/result.h"
#include "data/mem_table.h"
#include "data/session.h"

namespace kelmora::care {

class CareLevelConversion {
  public:
    // keyDate: "dd.MM.yyyy".
    CareLevelConversion(data::Session& session, std::string clientDir, std::string keyDate);

    // Loads the overview MT1 (in the order station short name, resident short name). A
    // missing table leaves its part blank; without residents the overview is empty.
    Status loadOverview();
    data::MemTable& overview() { return overview_; }
    const data::MemTable& overview() const { return overview_; }
    StayCache& stays() { return stays_; }

    // Care level of a resident on a day: "0".."3H", "unbest.", or "P" + grade ("PG3") for
    // a resident who already holds a grade; empty when the care-level table is missing.
    // When several records are valid on the day, the one that began last decides (ties: the
    // last in key order); a valid grade record decides over any care level.
    std::string careLevelOn(std::int64_t resident, const std::string& day);
    // The same, but a failing query (a field missing, a damaged table) is the engine's error
    // instead of an empty level.
    Result<std::string> queryCareLevel(std::int64_t resident, const std::string& day);
    std::string stationShortName(const std::string& station);
    bool eak(const std::string& resident);

    // Selection menu.
    void selectAll();
    void selectNone();
    void invertSelection();
    // Rows whose care level is undetermined are drawn in red and bold.
    bool rowUndetermined(int position) const;
    // A note for the user on a row of the overview ("" when there is none), e.g. that
    // several care-level records are valid on the key date.
    std::string rowHint(int position) const;

    // The "Prüfliste zur Umstellung": general notes, the residents of the overview to look at
    // (the law's grade beside the one chosen now, doubtful records) and every resident left
    // out of the overview or not marked, with the reason; closing counts.
    Result<std::vector<std::string>> lawCheckLines(const std::string& client);

    // Checks, writing nothing, what the run needs: the resident and care-level tables with
    // every field it uses, and the care-level table's files writable. A German message naming
    // the file or field when something is missing.
    Status checkBeforeRun();

    // Runs the conversion over the overview. Returns the number of residents converted, or
    // the engine's error that stopped the run (shown to the user already).
    Result<int> run(LineLog& log, Feedback& feedback, const std::string& today);

  private:
    // The care-level records of a resident valid on a day.
    struct ValidRecords {
        std::string level;        // of the record that decides (see careLevelOn); "" if none
        bool holdsGrade = false;  // a grade record is among them
        std::vector<data::Cursor::Bookmark> records;  // all of them, in key order
    };
    Result<ValidRecords> validRecords(std::int64_t resident, const std::string& day);
    // The law check's sentences for a resident with `level`, `eak` and the grade `proposed`.
    Result<std::vector<std::string>> residentHints(std::int64_t resident, const std::string& level,
                                                   bool eak, const std::string& proposed);
    // What the overview shows for them: the level, "P" + grade, or "unbest.".
    static std::string levelCode(const ValidRecords& valid);

    enum class WriteOutcome { Written, NothingValid, NoGrade };
    Result<WriteOutcome> writeGrade(std::int64_t resident, const std::string& grade,
                                    const std::string& today);
    std::string validOnFilter(std::int64_t resident, const std::string& day) const;

    data::Session& session_;
    std::string clientDir_, keyDate_;
    data::MemTable overview_{"MT1"};
    StayCache stays_;
    std::unique_ptr<data::Cursor> residents_, residents2_, careLevels_, stations_;
    std::unordered_set<std::int64_t> converted_;  // residents given a grade in this run
};

// The fields of MT1 in the order the command line lists them.
const std::vector<std::string>& overviewListFields();

}  // namespace kelmora::care
